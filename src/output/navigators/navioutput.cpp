/*
 * Turns clicks in the two navigators into commands left for the main frame, after a look at what
 * is selected in the browser. OnButton maps the button's id to a handler. Handlers that need
 * pictures go through RunPictureCheck or CheckOnePicture, and both of these rest on
 * ReadNaviSelection. The file choice is a modal dialog over the output navigator and posts through
 * a callback it is given. A handler posts its command first and ends its dialog after that.
 */
#include "output/navigators/navioutput.h"

#include "browser/context/browsercontext.h"
#include "browser/context/itembrowser.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/commandids.h"
#include "store/records/itemptrarray.h"
#include "store/services/printpatterns.h"

#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Bit 0 of ExtFlag rules an item out whatever its type, so a marked picture sets no flag in
// ReadNaviSelection though it still counts as selected.
bool IsUnencrypted(const ItemData& item, int type)
{
    return item.ItemType == type && (item.ExtFlag & 1) == 0;
}

} // namespace

NaviSelection ReadNaviSelection(const CBrowserContext& context)
{
    NaviSelection s;
    const std::vector<int>& selected = context.SelectedIndices();
    // Taken from the indices before any entry is looked up, so an index without an entry, or an
    // item marked in ExtFlag, still adds to it. One picture beside one marked item gives a count
    // of 2 and onePicture false.
    s.count = int(selected.size());
    for (const int index : selected) {
        const ItemEntry* entry = context.Items().GetAt(index);
        if (!entry)
            continue;
        s.pictures = s.pictures || IsUnencrypted(entry->Item, IT_PICTURE);
        s.videos = s.videos || IsUnencrypted(entry->Item, IT_VIDEO);
    }
    s.onePicture = s.count == 1 && s.pictures;
    return s;
}

// With neither flag set, as for an empty selection, it returns without a message or a post. The
// caller is not told the outcome. post runs before this returns, so a caller may pass a lambda
// that captures its own dialog.
void RunPictureCheck(
    const CBrowserContext& context, const QString& caption, int command, const std::function<void(int)>& post)
{
    const NaviSelection s = ReadNaviSelection(context);
    if (s.videos && !s.pictures) {
        ShowMessage(
            QStringLiteral("選択されたアイテムに画像がありません。"), caption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (s.videos)
        ShowMessage(QStringLiteral("選択されたアイテムに動画が含まれていますが、無視されます。"), caption,
            MB_OK | MB_ICONINFORMATION);
    if (s.pictures)
        post(command);
}

// ---- 出力ナビ

CDlgNaviOutput::CDlgNaviOutput(IBrowserFrame& frame, IItemBrowser& view, QWidget* owner)
    : CNaviDialog(375, owner)
    , m_frame(frame)
    , m_view(view)
{
}

void CDlgNaviOutput::OnButton(int id)
{
    switch (id) {
    case IDC_PRINT:
        OnPrint();
        break;
    case IDC_FILE:
        OnSaveToFile();
        break;
    case IDC_MAIL:
        OnMail();
        break;
    case IDC_WORD:
        OnWord();
        break;
    default:
        break;
    }
}

void CDlgNaviOutput::OnPrint()
{
    RunPictureCheck(
        m_view.Context(), QStringLiteral("用紙にプリントする"), cmd::Print, [this](int c) { Post(c); });
    EndDialog(IDOK);
}

void CDlgNaviOutput::OnSaveToFile()
{
    // The dialog is local and modal, so its callback cannot outlast the navigator it captures.
    // Cancelling the choice leaves the navigator open for another button.
    CDlgNaviOutputFile choice(
        m_view.Context(), [this](int c) { Post(c); }, this);
    if (choice.DoModal() == IDOK)
        EndDialog(IDOK);
}

void CDlgNaviOutput::OnMail()
{
    Post(cmd::SendMail);
    EndDialog(IDOK);
}

void CDlgNaviOutput::OnWord()
{
    // The word processor's command would warn about the videos again; it is
    // told that the navigator did, just before it is handed over.
    RunPictureCheck(m_view.Context(), QStringLiteral("Wordに転送する"), cmd::SendToWord, [this](int c) {
        // Inside the callback this runs only when the check lets the command through; a refused
        // selection leaves the flag as it was.
        m_view.SetWordWarningShown(true);
        Post(c);
    });
    EndDialog(IDOK);
}

// ---- 出力ナビ-ファイルに保存する

CDlgNaviOutputFile::CDlgNaviOutputFile(
    const CBrowserContext& context, std::function<void(int)> post, QWidget* owner)
    : CDialogBase(owner)
    , m_context(context)
    , m_post(std::move(post))
{
    setWindowTitle(QStringLiteral("出力ナビ-ファイルに保存する"));
    auto* layout = new QVBoxLayout(this);
    const struct {
        int id;
        const char16_t* text;
        int command;
    } choices[] = {
        {IDC_HTML, u"HTMLへ出力する", cmd::MakeHtml},
        {IDC_PDF, u"画像をPDFへ出力する", cmd::MakePdf},
        {IDC_FILES, u"画像や動画をファイルへ出力する", cmd::Export},
    };
    // The position in the array is the choice number that OnInitDialog and OnOK use, so a new
    // order here needs the same change in OnOK's switch.
    for (int i = 0; i < 3; ++i) {
        m_radios[i] = new QRadioButton(QString::fromUtf16(choices[i].text), this);
        SetDlgCtrlID(m_radios[i], choices[i].id);
        layout->addWidget(m_radios[i]);
    }
    layout->addSpacing(8);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("出力"), QStringLiteral("ｷｬﾝｾﾙ")));
    setMinimumWidth(320);
}

bool CDlgNaviOutputFile::OnInitDialog()
{
    // None is checked at first.
    for (QRadioButton* r : m_radios) {
        // Qt does not let the checked button of an auto-exclusive group be unchecked, so the
        // exclusiveness is lifted while the mark is cleared and then put back.
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    // A choice set before the dialog opens is shown; a value outside 0 to 2, such as the initial
    // -1, leaves all three blank.
    if (m_nChoice >= 0 && m_nChoice < 3)
        m_radios[m_nChoice]->setChecked(true);
    CenterOver(GetOwner());
    return true;
}

// Reads the choice back from the buttons and ends with IDOK in every case, also when nothing is
// checked or the PDF choice is refused. OnSaveToFile then closes the navigator as well.
void CDlgNaviOutputFile::OnOK()
{
    m_nChoice = -1;
    for (int i = 0; i < 3; ++i)
        if (m_radios[i]->isChecked())
            m_nChoice = i;
    switch (m_nChoice) {
    case 0:
        m_post(cmd::MakeHtml);
        break;
    case 1:
        // Of the three choices only this one goes through the picture check; the other two are
        // posted whatever is selected.
        RunPictureCheck(m_context, QStringLiteral("ファイルに保存する-PDFへ出力"), cmd::MakePdf, m_post);
        break;
    case 2:
        m_post(cmd::Export);
        break;
    default:
        break;
    }
    EndDialog(IDOK);
}

// ---- 活用ナビ

CDlgNaviUse::CDlgNaviUse(IBrowserFrame& frame, IItemBrowser& view, QWidget* owner)
    : CNaviDialog(501, owner)
    , m_frame(frame)
    , m_view(view)
{
}

void CDlgNaviUse::OnButton(int id)
{
    switch (id) {
    case IDC_CALENDAR:
        OnCalendar();
        break;
    case IDC_CARDS:
        OnCards();
        break;
    case IDC_WALLPAPER:
        OnWallpaper();
        break;
    case IDC_STANDBY:
        OnStandby();
        break;
    case IDC_ICON:
        OnIcon();
        break;
    default:
        break;
    }
}

bool CDlgNaviUse::CheckOnePicture(const QString& caption, const QString& limitLine)
{
    const NaviSelection s = ReadNaviSelection(m_view.Context());
    // Asked first, so that several items get the limit message even when none of them is a
    // picture. The next test is left with an empty selection or a single item that does not pass
    // as an unencrypted picture.
    if (s.count > 1) {
        ShowMessage(QStringLiteral("複数のアイテムが選択されています。\n") + limitLine, caption,
            MB_OK | MB_ICONINFORMATION);
        EndDialog(IDCANCEL);
        return false;
    }
    if (!s.onePicture) {
        ShowMessage(QStringLiteral("画像が選択されていません。"), caption, MB_OK | MB_ICONINFORMATION);
        EndDialog(IDCANCEL);
        return false;
    }
    return true;
}

void CDlgNaviUse::OnCalendar()
{
    if (!CheckOnePicture(QStringLiteral("カレンダーを作成する"),
            QStringLiteral("カレンダーを作成できる画像は１つまでです。")))
        return;
    // The print dialog opens on the calendar pattern.
    m_frame.Settings().PrintPrnKind = PP_CALENDAR;
    // Posted after the print kind is set, so the setting is in place whenever the command is taken
    // up.
    Post(cmd::Print);
    EndDialog(IDOK);
}

void CDlgNaviUse::OnCards()
{
    // The selection is not looked at here: the command is posted for any selection, an empty one
    // included.
    Post(cmd::CardMaker);
    EndDialog(IDOK);
}

void CDlgNaviUse::OnWallpaper()
{
    if (!CheckOnePicture(
            QStringLiteral("壁紙を作成する"), QStringLiteral("壁紙を作成できる画像は１つまでです。")))
        return;
    Post(cmd::Wallpaper);
    EndDialog(IDOK);
}

void CDlgNaviUse::OnStandby()
{
    const QString caption = QStringLiteral("待ち受け画像を作成する");
    // Tested before the selection, so the calendar view is the only reason told. This refusal ends
    // the navigator with IDOK, where CheckOnePicture ends it with IDCANCEL.
    if (m_frame.Settings().m_bCalendarView) {
        ShowMessage(
            QStringLiteral("カレンダー表示の為、待ち受け画像を作成することができません。"), caption, MB_OK);
        EndDialog(IDOK);
        return;
    }
    if (!CheckOnePicture(caption, QStringLiteral("待ち受け画像を作成できる画像は１つまでです。")))
        return;
    Post(cmd::StandbyImage);
    EndDialog(IDOK);
}

void CDlgNaviUse::OnIcon()
{
    if (!CheckOnePicture(QStringLiteral("アイコン画像を作成する"),
            QStringLiteral("アイコンを作成できる画像は１つまでです。")))
        return;
    Post(cmd::IconMaker);
    EndDialog(IDOK);
}
