#pragma once
// The family of modeless progress dialogs. Each disables its owner's top-level
// window while it runs and dispatches waiting events whenever the work reports
// progress or asks for a cancel, so the program stays responsive on its one thread.
#include "store/services/progress.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

// Shared behaviour: owner disabling, the cancel flag and event dispatching.
class CProgressDialogBase : public QDialog
{
    Q_OBJECT
public:
    explicit CProgressDialogBase(QWidget* parent = nullptr);
    ~CProgressDialogBase() override;

    // Disables the owner's top-level window (when enabled) and shows the dialog;
    // 1 on success, 0 when it cannot be shown (the owner is enabled again).
    int Create(QWidget* owner);
    // Enables the owner again and hides the dialog.
    void DestroyWindow();
    bool IsCreated() const { return m_created; }

    // Dispatches waiting events; returns non-zero once after a press of cancel.
    int TakeCancel();
    // Presses cancel, as the button does.
    void RequestCancel() { m_cancel = true; }

protected:
    void PumpEvents();
    void reject() override;
    QPushButton* m_cancelButton = nullptr;

private:
    QPointer<QWidget> m_disabledOwner;
    bool m_cancel = false;
    bool m_created = false;
};

// A bar with a percentage text, or (the text variant) a bar with one text line.
class CDlgProgress : public CProgressDialogBase, public IProgress
{
    Q_OBJECT
public:
    // 0 = the default caption.
    explicit CDlgProgress(
        const QString& caption = QString(), bool withTextLine = false, QWidget* parent = nullptr);

    void SetRange(int low, int high) override;
    void SetPos(int pos) override;
    void SetText(const QString& text) override;
    int CheckCancel() override { return TakeCancel(); }
    void SetWindowText(const QString& caption) override { setWindowTitle(caption); }

    int Low() const { return m_low; }
    int High() const { return m_high; }
    int Pos() const { return m_pos; }
    QString PercentText() const;
    QString Text() const;

private:
    QProgressBar* m_bar;
    QLabel* m_percent = nullptr;
    QLabel* m_text = nullptr;
    int m_low = 0;
    int m_high = 100;
    int m_pos = 0;
};

class CDlgProgressText : public CDlgProgress
{
    Q_OBJECT
public:
    explicit CDlgProgressText(const QString& caption = QString(), QWidget* parent = nullptr)
        : CDlgProgress(caption, true, parent)
    {
    }
};

class CDlgCopyProgress : public CProgressDialogBase, public ICopyProgress
{
    Q_OBJECT
public:
    explicit CDlgCopyProgress(QWidget* parent = nullptr);

    void SetOperation(int code) override;
    void SetTexts(const QString& first, const QString& second) override;
    int CheckCancel() override { return TakeCancel(); }

    QString OperationText() const;
    QString NameText() const;
    QString CountText() const;

private:
    QLabel* m_operation;
    QLabel* m_name;
    QLabel* m_count;
};

class CDlgImportProgress : public CProgressDialogBase, public IImportProgress
{
    Q_OBJECT
public:
    explicit CDlgImportProgress(QWidget* parent = nullptr);

    void SetRange(int low, int high) override;
    void SetFileCount(int index, int total) override
    {
        m_nFileIndex = index;
        m_nFileTotal = total;
    }
    void SetFileName(const QString& name) override;
    void SetImportingText(const QString& qualifier) override;
    void SetFileStatusText(const QString& status) override;
    void SetPos(int pos) override;
    int CheckCancel() override { return TakeCancel(); }

    QString Text() const;
    QString PercentText() const;

    int m_nFileIndex = 0;
    int m_nFileTotal = 0;

private:
    QString CountLine() const;
    QProgressBar* m_bar;
    QLabel* m_percent;
    QLabel* m_text;
    QString m_fileName;
};
