/*
 * Runs the three gallery pages in one dialog and carries their values to and from
 * HtmlGallerySettings. Fill puts the settings into the page members before the dialog opens,
 * SetActivePage lets each page load its controls on its first visit, and the pages copy their
 * controls back as the user moves on, so Read can work from the members alone. The pages call back
 * into SetWizardButtons to choose the buttons for their step. Finishing is possible from the last
 * page and ends the dialog with ID_WIZFINISH.
 */
#include "output/gallery/dlgmakehtmlwizard.h"

#include "output/gallery/dlgmakehtmlpage1.h"
#include "output/gallery/dlgmakehtmlpage2.h"
#include "output/gallery/dlgmakehtmlpage3.h"
#include "output/gallery/gallerysettings.h"
#include "platform/imaging/colorref.h"
#include "shell/controls/colorbutton.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

CDlgMakeHTMLWizard::CDlgMakeHTMLWizard(QWidget* owner)
    : CDialogBase(owner)
{
    setWindowTitle(QStringLiteral("HTML作成"));
    auto* layout = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    // Adding a page to the stack gives it a new parent, which is why the pages keep the wizard
    // pointer they receive here. The navigation buttons do not exist yet at this point, so a page
    // constructor must not call SetWizardButtons.
    m_page1 = new CDlgMakeHTMLPage1(this);
    m_page2 = new CDlgMakeHTMLPage2(this);
    m_page3 = new CDlgMakeHTMLPage3(this);
    m_stack->addWidget(m_page1);
    m_stack->addWidget(m_page2);
    m_stack->addWidget(m_page3);
    layout->addWidget(m_stack, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_back = MakeButton(QStringLiteral("< 戻る(&B)"), IDC_BACK);
    m_next = MakeButton(QStringLiteral("次へ(&N) >"), IDC_NEXT);
    m_finish = MakeButton(QStringLiteral("完了"), IDC_FINISH);
    auto* cancel = MakeButton(QStringLiteral("キャンセル"), IDCANCEL);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_finish);
    buttons->addSpacing(8);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, [this] { OnBack(); });
    connect(m_next, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(m_finish, &QPushButton::clicked, this, [this] { OnFinish(); });
    m_next->setDefault(true);
}

CDlgMakeHTMLWizard::~CDlgMakeHTMLWizard() = default;

// Writes to members and not to controls, apart from the colours, which go into the buttons. It has
// to run before a page is first shown: later values would not reach that page's controls, and its
// next transfer would overwrite them. A new setting needs a line here and one in Read.
void CDlgMakeHTMLWizard::Fill(const HtmlGallerySettings& s)
{
    m_page1->m_strTitle = s.title;
    m_page1->m_nLayout = s.layout;
    m_page1->m_strRows = s.rows;
    m_page1->m_strCols = s.cols;
    m_page1->m_strIndexImageSize = s.indexImageSize;
    m_page2->m_strGalleryImageSize = s.galleryImageSize;
    m_page2->m_bAnnotation = s.annotation;
    m_page2->m_bIncludeMovie = s.includeMovie;
    m_page2->m_strMovieSize = s.movieSize;
    m_page2->m_bSlideShow = s.slideShow;
    m_page2->m_strSlideInterval = s.slideInterval;
    // The settings hold colours as numbers and the buttons as QColor; Read converts back with
    // RefOfColor.
    m_page3->m_btnIndexBackColor->m_color = ColorOfRef(s.indexBackColor);
    m_page3->m_btnIndexTextColor->m_color = ColorOfRef(s.indexTextColor);
    m_page3->m_btnGalleryBackColor->m_color = ColorOfRef(s.galleryBackColor);
    m_page3->m_btnGalleryTextColor->m_color = ColorOfRef(s.galleryTextColor);
    m_page3->m_bUseIndexBackImage = s.useIndexBackImage;
    m_page3->m_nIndexBackImage = s.indexBackImage;
    m_page3->m_bSameAsIndex = s.sameAsIndex;
    m_page3->m_bUseGalleryBackImage = s.useGalleryBackImage;
    m_page3->m_nGalleryBackImage = s.galleryBackImage;
    m_page3->m_bOpenInBrowser = s.openInBrowser;
    m_page3->m_bWriteCD = s.writeCD;
    m_page3->m_nCDWriteMethod = s.cdWriteMethod;
    m_page3->m_strCDWriteProgram = s.cdWriteProgram;
}

// Takes the values of the last transfer, not text typed since. A page that was not visited gives
// back what Fill put in.
void CDlgMakeHTMLWizard::Read(HtmlGallerySettings& s) const
{
    s.title = m_page1->m_strTitle;
    s.layout = m_page1->m_nLayout;
    s.rows = m_page1->m_strRows;
    s.cols = m_page1->m_strCols;
    s.indexImageSize = m_page1->m_strIndexImageSize;
    s.galleryImageSize = m_page2->m_strGalleryImageSize;
    s.annotation = m_page2->m_bAnnotation;
    s.includeMovie = m_page2->m_bIncludeMovie;
    s.movieSize = m_page2->m_strMovieSize;
    s.slideShow = m_page2->m_bSlideShow;
    s.slideInterval = m_page2->m_strSlideInterval;
    s.indexBackColor = RefOfColor(m_page3->m_btnIndexBackColor->m_color);
    s.indexTextColor = RefOfColor(m_page3->m_btnIndexTextColor->m_color);
    s.galleryBackColor = RefOfColor(m_page3->m_btnGalleryBackColor->m_color);
    s.galleryTextColor = RefOfColor(m_page3->m_btnGalleryTextColor->m_color);
    s.useIndexBackImage = m_page3->m_bUseIndexBackImage;
    s.indexBackImage = m_page3->m_nIndexBackImage;
    s.sameAsIndex = m_page3->m_bSameAsIndex;
    s.useGalleryBackImage = m_page3->m_bUseGalleryBackImage;
    s.galleryBackImage = m_page3->m_nGalleryBackImage;
    s.openInBrowser = m_page3->m_bOpenInBrowser;
    s.writeCD = m_page3->m_bWriteCD;
    s.cdWriteMethod = m_page3->m_nCDWriteMethod;
    s.cdWriteProgram = m_page3->m_strCDWriteProgram;
}

int CDlgMakeHTMLWizard::ActivePage() const
{
    return m_stack->currentIndex();
}

void CDlgMakeHTMLWizard::SetActivePage(int index)
{
    // A page fills its controls the first time it is shown, then takes what they
    // show on every activation.
    static const char* const kInited = "pageInited";
    QWidget* page = m_stack->widget(index);
    // widget() returns null for an index outside the stack, so such a call changes nothing and the
    // default case below is left with index 2.
    if (!page)
        return;
    m_stack->setCurrentIndex(index);
    // The mark is kept on the page as a dynamic property; before it is set, property() gives an
    // invalid value that reads as false.
    const bool first = !page->property(kInited).toBool();
    page->setProperty(kInited, true);
    switch (index) {
    case 0:
        setWindowTitle(CDlgMakeHTMLPage1::Caption());
        // OnInitDialog must come before OnSetActive, which copies the controls into the members.
        // In the other order the blank controls would wipe out what Fill stored. The same holds
        // for the other two pages.
        if (first)
            m_page1->OnInitDialog();
        m_page1->OnSetActive();
        break;
    case 1:
        setWindowTitle(CDlgMakeHTMLPage2::Caption());
        if (first)
            m_page2->OnInitDialog();
        m_page2->OnSetActive();
        break;
    default:
        setWindowTitle(CDlgMakeHTMLPage3::Caption());
        if (first)
            m_page3->OnInitDialog();
        m_page3->OnSetActive();
        break;
    }
}

// Next and Finish share one place: with PSWIZB_FINISH, Finish is shown and Next hidden, otherwise
// the reverse. Page 1 passes PSWIZB_NEXT alone, so Back is disabled and Next enabled; page 3
// passes Back and Finish. The default button moves along, so Enter triggers the one that is
// visible.
void CDlgMakeHTMLWizard::SetWizardButtons(int flags)
{
    m_back->setEnabled(flags & PSWIZB_BACK);
    const bool finish = flags & PSWIZB_FINISH;
    m_next->setVisible(!finish);
    m_next->setEnabled(flags & PSWIZB_NEXT);
    m_finish->setVisible(finish);
    (finish ? m_finish : m_next)->setDefault(true);
}

bool CDlgMakeHTMLWizard::OnInitDialog()
{
    // Loads the controls of page 1 from its members, so Fill must have run by now. Pages 2 and 3
    // load when they are first reached.
    SetActivePage(0);
    return true;
}

// The page being left stores its controls before the switch. On page 1 nothing happens, as there
// is no page before it.
void CDlgMakeHTMLWizard::OnBack()
{
    const int page = ActivePage();
    if (page == 1)
        m_page2->OnWizardBack();
    else if (page == 2)
        m_page3->OnWizardBack();
    if (page > 0)
        SetActivePage(page - 1);
}

void CDlgMakeHTMLWizard::OnNext()
{
    const int page = ActivePage();
    if (page == 0)
        m_page1->OnWizardNext();
    else if (page == 1)
        m_page2->OnWizardNext();
    // Stops at index 2, the last page, where OnFinish takes over.
    if (page < 2)
        SetActivePage(page + 1);
}

void CDlgMakeHTMLWizard::OnFinish()
{
    if (ActivePage() != 2)
        return;
    // The last transfer has to come before EndDialog, so that a Read after the dialog ends gets
    // the final state of page 3. The other pages stored theirs when the user left them.
    m_page3->OnWizardFinish();
    EndDialog(ID_WIZFINISH);
}
