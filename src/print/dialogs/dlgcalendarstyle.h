#pragma once
// "スタイル設定": the calendar's months per page, background colour or picture,
// text size and face, and the colours of weekdays, Saturdays and Sundays. OK with
// a change redraws page 1 into the printing control it was given.
#include "platform/ui/dialogbase.h"
#include "print/engine/printengine.h"

class CDlgPrint;
class CVSPrinter;
class CColorButton;
class QLabel;

class CDlgCalendarStyle : public CDialogBase
{
    Q_OBJECT
public:
    CDlgCalendarStyle(CDlgPrint& dialog, CVSPrinter& control, QWidget* owner);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnColor(int id);
    void OnFont();
    void ShowBackgroundSample();

    // The choices.
    CalendarValues m_values;
    // The resource number of the sample shown (414 to 419, no 418), 0 for none.
    int m_nSampleShown = 0;

private:
    CColorButton* Button(int id) const;
    CDlgPrint& m_dlg;
    CVSPrinter& m_control;
    QLabel* m_sample = nullptr;
};
