#pragma once
// Hands staged files to the user's disc-writing program: the user drags the
// icon onto that program's window, which receives the files as a list of file
// URLs to copy. While the dialog is open the main window is hidden and the
// dialog stays above other windows.
#include "platform/ui/dialogbase.h"

#include <QStringList>

class QLabel;
class QMimeData;

class CDlgCDWriting : public CDialogBase
{
    Q_OBJECT
public:
    enum : int { IDC_ICON = 1250 };

    explicit CDlgCDWriting(QWidget* owner = nullptr);
    ~CDlgCDWriting() override;

    // The files to hand over, filled before DoModal.
    QStringList m_paths;
    // The user's disc-writing program, started when the dialog opens (empty:
    // none). It is started directly, with no arguments and no shell.
    QString m_strWritingProgram;

    bool OnInitDialog() override;
    void OnCancel() override;

    // What a drag of the icon carries; null when there is nothing to hand over.
    const QMimeData* DragData() const { return m_data; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Starts the drag; Qt's drag runs its own loop until the drop.
    virtual void StartDrag();

private:
    QLabel* m_icon;
    QMimeData* m_data = nullptr;
    QWidget* m_hiddenParent = nullptr;
};
