#pragma once
// The three-page wizard "HTML作成" in which the user designs a gallery: page 1
// the title and the index pages, page 2 the gallery pages, page 3 colours,
// background images, the browser and the disc. Each page exchanges its members
// with its controls whenever it is entered or left; after Finish the members
// hold what was shown.
#include "platform/ui/dialogbase.h"

class QPushButton;
class QStackedWidget;
class CDlgMakeHTMLPage1;
class CDlgMakeHTMLPage2;
class CDlgMakeHTMLPage3;
struct HtmlGallerySettings;

// The wizard's result for Finish (Cancel gives IDCANCEL).
inline constexpr int ID_WIZFINISH = 12325;

// The wizard's buttons as a page asks for them.
enum : int { PSWIZB_BACK = 1, PSWIZB_NEXT = 2, PSWIZB_FINISH = 4 };

class CDlgMakeHTMLWizard : public CDialogBase
{
    Q_OBJECT
public:
    enum : int { IDC_BACK = 12323, IDC_NEXT = 12324, IDC_FINISH = 12325 };

    explicit CDlgMakeHTMLWizard(QWidget* owner = nullptr);
    ~CDlgMakeHTMLWizard() override;

    CDlgMakeHTMLPage1* m_page1;
    CDlgMakeHTMLPage2* m_page2;
    CDlgMakeHTMLPage3* m_page3;

    // The members from and into the settings the generator reads.
    void Fill(const HtmlGallerySettings& settings);
    void Read(HtmlGallerySettings& settings) const;

    // The page shown (0 to 2), and a move to another as Back and Next make it.
    int ActivePage() const;
    void SetActivePage(int index);
    // The buttons a page's activation asks for.
    void SetWizardButtons(int flags);

    bool OnInitDialog() override;

private:
    void OnBack();
    void OnNext();
    void OnFinish();

    QStackedWidget* m_stack;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_finish;
};
