/*
 * Shows the card pages in a preview window with its own printer control, and prints them from
 * there. The owning print dialog does the real work: PrepareCardJob sets the control up and
 * ComposeCardPages draws the pages into it, for the preview and the printout alike. The owner's
 * printing flag and the control's preview mode tell the two runs apart, so both are set before the
 * pages are composed. The page shown is tracked in m_page, which the buttons and the view's own
 * callback both update.
 */
#include "print/cards/dlgmaketrumppreview.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "print/cards/dlgmaketrumpprint.h"
#include "print/control/prezoommenu.h"
#include "print/control/vsprinter.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("vorozuza - 印刷プレビュー");

} // namespace

// The owner is kept as a reference and used by nearly every handler, so it must outlive this
// window.
CDlgMakeTrumpPreview::CDlgMakeTrumpPreview(CDlgMakeTrumpPrint& owner)
    : CDialogBase(&owner)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("DlgMakeTrumpPreview"));
    setWindowTitle(kCaption);
    setSizeGripEnabled(false);
    setMinimumSize(600, 450);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 0);
    auto* bar = new QHBoxLayout;
    auto button = [this, bar](int id, const char* icon, const QString& tip) {
        auto* b = new QToolButton(this);
        SetDlgCtrlID(b, id);
        b->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    connect(button(1324, "go-previous", QStringLiteral("前のページ")), &QToolButton::clicked, this,
        &CDlgMakeTrumpPreview::OnPrevPage);
    connect(button(1325, "go-next", QStringLiteral("次のページ")), &QToolButton::clicked, this,
        &CDlgMakeTrumpPreview::OnNextPage);
    connect(button(1326, "zoom-fit-best", QStringLiteral("ページ全体/100%")), &QToolButton::clicked, this,
        &CDlgMakeTrumpPreview::OnWholeOr100);
    QToolButton* zoom = button(1327, "arrow-down", QString());
    zoom->setToolTip(QString());
    // popup() returns while the menu is still open, so the menu has to live on in m_zoomMenu.
    connect(zoom, &QToolButton::clicked, this, [this] { ZoomMenu()->popup(QCursor::pos()); });
    connect(button(1328, "document-print", QStringLiteral("印刷")), &QToolButton::clicked, this,
        &CDlgMakeTrumpPreview::OnPrint);
    bar->addStretch(1);
    QPushButton* cancel = MakeButton(QStringLiteral("ｷｬﾝｾﾙ"), IDCANCEL);
    // Keeps Enter from pressing the cancel button, which a dialog's push buttons otherwise allow.
    cancel->setAutoDefault(false);
    bar->addWidget(cancel);
    layout->addLayout(bar);
    m_control = new CVSPrinter(this);
    SetDlgCtrlID(m_control, 1531);
    layout->addWidget(m_control, 1);
    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(true);
    layout->addWidget(m_status);
    // Page changes made inside the view arrive here, so m_page and the status line follow them
    // too.
    m_control->View().OnPreviewPageChange = [this](int page) {
        m_page = page;
        ShowStatus();
    };
    resize(900, 700);
}

CDlgMakeTrumpPreview::~CDlgMakeTrumpPreview() = default;

QString CDlgMakeTrumpPreview::StatusText() const
{
    return m_status->currentMessage();
}

void CDlgMakeTrumpPreview::ShowStatus()
{
    m_status->showMessage(QStringLiteral("%1/%2 ページ").arg(m_page).arg(m_owner.PageCount()));
}

bool CDlgMakeTrumpPreview::OnInitDialog()
{
    m_control->SetPreview(true);
    m_control->PageSetup().SetOutputFileName(m_owner.Control().PageSetup().OutputFileName());
    m_page = 1;
    ShowStatus();
    if (!m_owner.PrepareCardJob(*m_control, false))
        return true; // the window stays, empty
    WaitCursor wait;
    m_owner.SetPrinting(false);
    if (!m_owner.ComposeCardPages(*m_control)) {
        // A failed composition drops the document and closes the dialog as cancelled.
        m_control->KillDoc();
        EndDialog(IDCANCEL);
        return false;
    }
    m_control->View().SetZoomMode(3);
    m_control->View().SetPreviewPage(1);
    ShowStatus();
    return true;
}

void CDlgMakeTrumpPreview::OnPrevPage()
{
    if (m_page > 1) {
        --m_page;
        m_control->View().SetPreviewPage(m_page);
        ShowStatus();
    }
}

void CDlgMakeTrumpPreview::OnNextPage()
{
    if (m_page < m_control->PageCount()) {
        ++m_page;
        m_control->View().SetPreviewPage(m_page);
        ShowStatus();
    }
}

void CDlgMakeTrumpPreview::OnWholeOr100()
{
    // At exactly 100 in mode 0 the button goes to mode 3, the mode the window opens with. From
    // anything else, such as 150, it goes to 100 first.
    if (m_control->View().Zoom() != 100 || m_control->View().ZoomMode() != 0) {
        m_control->View().SetZoomMode(0);
        m_control->View().SetZoom(100);
    } else {
        m_control->View().SetZoomMode(3);
    }
}

QMenu* CDlgMakeTrumpPreview::ZoomMenu()
{
    // The menu is made anew on each call, so a pointer from an earlier call is no longer valid.
    // Deleting null the first time does nothing.
    delete m_zoomMenu;
    m_zoomMenu = MakePreZoomMenu(this, *m_control);
    return m_zoomMenu;
}

void CDlgMakeTrumpPreview::OnPrint()
{
    if (m_owner.PageCount() < 1) {
        ShowMessage(QStringLiteral("印刷対象となるトランプが選択されていないため\n印刷は出来ません。"),
            kCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The destination is asked for only after the job has been prepared. If either step fails, the
    // control is still in preview mode.
    if (!m_owner.PrepareCardJob(*m_control, true)
        || !m_control->PageSetup().ChooseDestination(m_control->DocName()))
        return;
    m_control->SetPreview(false);
    // This is only a notice; printing goes on after it.
    if (m_owner.Papers().value(m_owner.CurrentPaper()).PaperNo == 2
        || m_owner.Papers().value(m_owner.CurrentPaper()).PaperNo == 3)
        ShowMessage(QStringLiteral("この給紙方向は縦ですので、注意してください。"), kCaption,
            MB_OK | MB_ICONEXCLAMATION);
    m_owner.SetPrinting(true);
    if (!m_owner.ComposeCardPages(*m_control))
        m_control->KillDoc();
    // The flag and the preview mode are put back after a failed composition as well, so the window
    // returns to previewing.
    m_owner.SetPrinting(false);
    m_control->SetPreview(true);
}
