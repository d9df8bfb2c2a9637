#pragma once
// A small modeless notice with a running busy bar and two lines of text, shown
// while the program waits for the update server. It holds the main window off
// while it lives; with a Cancel button it can be given up.
#include "platform/ui/dialogbase.h"

class QLabel;

class CDlgWaitAnimation : public CDialogBase
{
    Q_OBJECT
public:
    // An empty second text shows "しばらくお待ちください...". A delay of 0 shows
    // the notice at once, otherwise after that many milliseconds.
    CDlgWaitAnimation(
        const QString& text1, const QString& text2, bool withCancel, int delayMs, QWidget* owner);
    ~CDlgWaitAnimation() override;

    bool IsCancelled() const { return m_bCancelled; }
    void OnCancel() override;

signals:
    // The Cancel button was pressed (once).
    void cancelled();

private:
    QLabel* m_text1 = nullptr;
    QLabel* m_text2 = nullptr;
    bool m_bCancelled = false;
};
