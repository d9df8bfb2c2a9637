#pragma once
// The bar and (where the dialog has one) the percent text of a progress dialog:
// its range, its step and the text kept in step with every position.
#include <QString>

class QLabel;
class QProgressBar;
class QWidget;

class CProgressBarPart
{
public:
    // percent may be null for a dialog without a percent text.
    CProgressBarPart(QWidget* owner, int barId, int step, QLabel* percent);

    QProgressBar* Bar() const { return m_bar; }
    QLabel* PercentLabel() const { return m_percent; }
    // Both ends held to the bar's 16-bit range.
    void SetRange(int low, int high);
    void SetPos(int pos);
    int Low() const { return m_low; }
    int High() const { return m_high; }
    int Step() const { return m_step; }
    int Pos() const { return m_pos; }
    QString PercentText() const;

private:
    QProgressBar* m_bar;
    QLabel* m_percent;
    int m_low = 0;
    int m_high = 100;
    int m_step;
    int m_pos = 0;
};
