#pragma once
// The page "オプション": photo frames, shooting dates and annotations on the
// pictures, and the page header and footer with their dialogs. A header or footer
// switched on, or given a larger font, grows its margin until it fits.
#include "platform/ui/dialogbase.h"
#include "print/control/vsprinter.h"
#include "print/pages/printpage.h"

class QButtonGroup;
class QLineEdit;
class CColorButton;

// Sets the control's header (0) or footer (1) font and colour from the settings.
void SetHeaderFooterFont(CVSPrinter& control, const MainFrameSettings& s, int which);

class CDlgPrintOption : public CPrintPage
{
    Q_OBJECT
public:
    CDlgPrintOption(CDlgPrint& dialog, QWidget* parent);
    void UpdateControls() override;

    void OnHeaderCheck();
    void OnFooterCheck();
    void OnHeaderSettings();
    void OnFooterSettings();
    // Grows the top (0) or bottom (1) margin to hold the header or footer; false
    // when the user keeps the manual layout instead.
    bool FitHeaderFooter(int which);

private:
    void OnRadio(int field, int value);
};

// "ヘッダの設定" (0) and "フッタの設定" (1).
class CDlgPrintHeaderFooter : public CDialogBase
{
    Q_OBJECT
public:
    CDlgPrintHeaderFooter(CDlgPrint& dialog, CDlgPrintOption& page, int which, QWidget* owner);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnAlign(int position);
    void OnFont();
    void OnColor();
    void OnStartPage();

    PrintFont m_font;
    quint32 m_color = 0;
    int m_nStartPage = 1;

private:
    int& Position() const;
    CDlgPrint& m_dlg;
    CDlgPrintOption& m_page;
    const int m_which;
    int m_positionAtOpen = 0;
    QButtonGroup* m_align = nullptr;
    QLineEdit* m_edit = nullptr;
    CColorButton* m_colorButton = nullptr;
    bool m_guard = false;
};
