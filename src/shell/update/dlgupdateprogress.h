#pragma once
// "自動アップデート": the progress of the updater's download, with Cancel. It is
// modeless and holds the main window off while it lives.
#include "platform/ui/dialogbase.h"

class QLabel;
class QProgressBar;

class CDlgUpdateProgress : public CDialogBase
{
    Q_OBJECT
public:
    explicit CDlgUpdateProgress(QWidget* owner = nullptr);
    ~CDlgUpdateProgress() override;

    void SetText(const QString& text);
    QString Text() const;
    void SetPos(int percent);
    int Pos() const;
    bool IsCancelled() const { return m_bCancelled; }
    void OnCancel() override;

signals:
    void cancelled();

private:
    QProgressBar* m_bar = nullptr;
    QLabel* m_text = nullptr;
    bool m_bCancelled = false;
};
