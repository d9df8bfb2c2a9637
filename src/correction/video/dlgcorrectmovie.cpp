/*
 * Runs the dialog that tries one rotation or effect on a video, plays a converted sample beside
 * the original, and then overwrites the video or saves it as a new item. Choosing an operation
 * drops the old sample and BuildPreview converts a new one, while a sample that is still ready is
 * just replayed. The sample file, the two players and m_bSampleReady are shared by all handlers,
 * so a player must let go of the sample before the file is deleted or rewritten. Each way out ends
 * in done(), which calls Release. Row changes collect in m_changes whatever the result of a save.
 */
#include "correction/video/dlgcorrectmovie.h"

#include "browser/context/browsercontext.h"
#include "browser/context/itembrowser.h"
#include "browser/rewrite/videoconversion.h"
#include "correction/dialogs/dlgsaveas.h"
#include "correction/save/correctedsave.h"
#include "correction/video/videocorrectionsave.h"
#include "output/movieplayer/movieplayerwnd.h"
#include "platform/ui/waitcursor.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/records/itemptrarray.h"
#include "store/services/mainframe.h"
#include "store/services/movieplayer.h"
#include "store/system/systeminfo.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <iterator>

namespace {

const QString kCaption = QStringLiteral("修整");
const QString kPreviewError = QStringLiteral("効果確認中にエラーが発生しました。");
// The work folder needs this much room for a sample.
constexpr quint64 kPreviewSpace = 100000000;
// The playback ends once the video has played this long.
constexpr double kPreviewSeconds = 3.0;

// The player frames and the layout around them.
constexpr int kMargin = 10;
constexpr int kFrameW = 240;
constexpr int kFrameH = 180;

// True when the current desktop has kind 32768 or its entry is marked read-only; OnInitDialog then
// disables saving as a new item. A desktop without an entry counts as writable.
bool IsSearchResultOrReadOnly()
{
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    if (kind == 32768)
        return true;
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
    return entry && entry->ReadOnly;
}

} // namespace

const std::vector<CDlgCorrectMovie::Operation>& CDlgCorrectMovie::Operations()
{
    // The last two numbers are the rotation and effect codes handed to the conversion. Each row
    // has exactly one of them non-zero, which is what makes a turn and an effect exclude each
    // other.
    static const std::vector<Operation> ops{
        {IDC_ROTATE_LEFT, u"左90度回転", 3, 0},
        {IDC_ROTATE_180, u"180度回転", 2, 0},
        {IDC_ROTATE_RIGHT, u"右90度回転", 1, 0},
        {IDC_AUTO, u"自動動画修整", 0, 1},
        {IDC_NEGATIVE, u"ネガ", 0, 2},
        {IDC_SEPIA, u"セピア", 0, 3},
        {IDC_GREY, u"グレー", 0, 4},
        {IDC_BRIGHTER, u"明るくする", 0, 9},
        {IDC_DARKER, u"暗くする", 0, 10},
        {IDC_COARSE, u"色階調を荒くする", 0, 11},
        {IDC_BLUR, u"ぼかす", 0, 12},
        {IDC_STROBE, u"ストロボ", 0, 15},
    };
    return ops;
}

CDlgCorrectMovie::CDlgCorrectMovie(QWidget* owner, MovieSampleMaker makeAfter)
    : CDialogBase(owner)
    , m_beforeFrame(new QFrame(this))
    , m_afterFrame(new QFrame(this))
    , m_operations(new QButtonGroup(this))
    , m_makeAfter(std::move(makeAfter))
{
    setWindowTitle(kCaption);

    // "サンプル": the video as it is beside the sample of the operation.
    auto* sample = new QGroupBox(QStringLiteral("サンプル"), this);
    // With the constants above this gives 240 * 2 + 10 * 3 = 510 wide and 26 + 180 + 8 + 28 + 10 =
    // 252 high.
    const int groupW = kFrameW * 2 + kMargin * 3;
    const int groupH = 26 + kFrameH + 8 + 28 + kMargin;
    sample->setGeometry(kMargin, kMargin, groupW, groupH);
    const struct {
        QFrame* frame;
        int id;
        const char16_t* label;
        int x;
    } frames[] = {{m_beforeFrame, IDC_BEFORE, u"変更前", kMargin * 2},
        {m_afterFrame, IDC_AFTER, u"変更後", kMargin * 3 + kFrameW}};
    for (const auto& f : frames) {
        auto* label = new QLabel(QString::fromUtf16(f.label), this);
        label->setGeometry(f.x, kMargin + 22, kFrameW, 18);
        f.frame->setFrameShape(QFrame::Box);
        f.frame->setGeometry(f.x, kMargin + 42, kFrameW, kFrameH);
        f.frame->setAutoFillBackground(true);
        QPalette p = f.frame->palette();
        p.setColor(QPalette::Window, Qt::black);
        f.frame->setPalette(p);
        SetDlgCtrlID(f.frame, f.id);
    }
    QPushButton* preview = MakeButton(QStringLiteral("効果を確認する"), IDC_PREVIEW);
    preview->setAutoDefault(false);
    const int previewW = std::max(140, preview->sizeHint().width());
    preview->setGeometry(kMargin + (groupW - previewW) / 2, kMargin + 42 + kFrameH + 8, previewW, 28);
    connect(preview, &QPushButton::clicked, this, &CDlgCorrectMovie::OnPreview);

    // The operations: push-like buttons of which one is down.
    m_operations->setExclusive(true);
    const int columns = 4;
    // Three gaps of 6 lie between four columns: (510 - 18) / 4 = 123 per button.
    const int buttonW = (groupW - (columns - 1) * 6) / columns;
    const int opsY = kMargin + groupH + kMargin;
    int i = 0;
    for (const Operation& op : Operations()) {
        QPushButton* b = MakeButton(QString::fromUtf16(op.text), op.id);
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setGeometry(kMargin + (i % columns) * (buttonW + 6), opsY + (i / columns) * 34, buttonW, 28);
        m_operations->addButton(b, op.id);
        ++i;
    }
    connect(m_operations, &QButtonGroup::idClicked, this, &CDlgCorrectMovie::OnOperation);

    // Rounds the number of rows up: 12 operations give (12 + 3) / 4 = 3 rows of 34, so the closing
    // buttons start 110 below opsY. A thirteenth operation would add a row and move them down by
    // itself.
    const int closeY = opsY + ((i + columns - 1) / columns) * 34 + 8;
    const struct {
        int id;
        const char16_t* text;
    } closing[] = {{IDOK, u"上書き保存"}, {IDC_SAVE_AS, u"名前を付けて保存"}, {IDC_SKIP, u"スキップ"},
        {IDCANCEL, u"ｷｬﾝｾﾙ"}};
    int right = kMargin + groupW;
    // Laid out from the right edge, because the widths depend on the texts. Walking the array
    // backwards keeps its order from left to right on screen.
    for (auto it = std::rbegin(closing); it != std::rend(closing); ++it) {
        QPushButton* b = MakeButton(QString::fromUtf16(it->text), it->id);
        const int w = std::max(100, b->sizeHint().width());
        b->setGeometry(right - w, closeY, w, 30);
        right -= w + 6;
    }
    connect(GetDlgItem<QPushButton>(IDC_SAVE_AS), &QPushButton::clicked, this, &CDlgCorrectMovie::OnSaveAs);
    connect(GetDlgItem<QPushButton>(IDC_SKIP), &QPushButton::clicked, this, &CDlgCorrectMovie::OnSkip);
    setFixedSize(kMargin * 2 + groupW, closeY + 30 + kMargin);

    // Single shot: the first sample is built from the event loop after OnInitDialog has returned,
    // not inside it, since the conversion can take a while and shows its own progress dialog.
    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(100);
    connect(&m_startTimer, &QTimer::timeout, this, &CDlgCorrectMovie::BuildPreview);
    m_playbackTimer.setInterval(100);
    connect(&m_playbackTimer, &QTimer::timeout, this, &CDlgCorrectMovie::OnPlaybackTimer);
}

CDlgCorrectMovie::~CDlgCorrectMovie()
{
    Release();
}

// Looks the item up in the album on every call, so a changed name or folder is picked up. False
// means an unknown item or a missing file; in the second case path and ext are filled in all the
// same.
bool CDlgCorrectMovie::ResolveVideo(QString* path, QString* ext) const
{
    ItemData item;
    QString folder;
    if (!g_DesktopManager.GetItemFolder(m_nItemNo, &item, &folder, false))
        return false;
    *path = ItemFilePath(folder, item);
    *ext = item.Ext;
    return !path->isEmpty() && QFileInfo(*path).isFile();
}

bool CDlgCorrectMovie::OnInitDialog()
{
    // The player in the "before" frame shows the picture alone from now on.
    MainFrame().Settings().m_bMovieCorrecting = 1;
    // Set before the first possible failure, so that Release, reached through EndDialog, also
    // takes the setting above back.
    m_bOpen = true;

    QString path;
    if (!ResolveVideo(&path, &m_strExt)) {
        ShowMessage(kPreviewError);
        EndDialog(RESULT_FAILED);
        return false;
    }
    m_nRotation = 0;
    // Rotation 0 and effect 1 are the codes of the IDC_AUTO row, the button checked below. The two
    // must agree, or a click on the checked button would not be recognised as no change.
    m_nEffect = 1;
    m_bSampleReady = false;
    m_strSamplePath.clear();
    GetDlgItem<QPushButton>(IDC_AUTO)->setChecked(true);

    // The players, cleared: a cleared player shows nothing until it gets a file.
    if (!m_before) {
        // The players are made once and reused when the dialog opens again. The source callbacks
        // read m_nItemNo when called, so they follow a later item without being set again.
        m_before = CreateMoviePlayer(m_beforeFrame);
        m_before->Widget()->setGeometry(m_beforeFrame->contentsRect());
        m_before->SetContext(m_context);
        if (auto* wnd = dynamic_cast<CMoviePlayerWnd*>(m_before.get()))
            wnd->SetItemNoSource([this] { return m_nItemNo; });
        else
            m_before->SetItemIndexSource(
                [this] { return m_context ? int(m_context->Items().IndexOfItemNo(m_nItemNo)) : -1; });
    }
    if (!m_after) {
        m_after
            = m_makeAfter ? m_makeAfter(m_afterFrame) : std::make_unique<CMovieSamplePlayer>(m_afterFrame);
        m_after->Widget()->setGeometry(m_afterFrame->contentsRect());
        m_after->Widget()->show();
    }
    // Players kept from an earlier run may still hold the previous video or sample.
    m_before->Reset();
    m_after->SetFileName(QString());
    ShowBeforeVideo();

    if (QWidget* saveAs = GetDlgItem(IDC_SAVE_AS))
        saveAs->setEnabled(!IsSearchResultOrReadOnly());
    // Started last, when the players and the chosen operation that BuildPreview relies on are in
    // place.
    m_startTimer.start();
    return true;
}

void CDlgCorrectMovie::ShowBeforeVideo()
{
    // Returns silently when the file cannot be found; the callers that need a message give their
    // own.
    QString path, ext;
    if (!m_before || !ResolveVideo(&path, &ext))
        return;
    // Shown but taking no input: the dialog drives it.
    QWidget* w = m_before->Widget();
    w->show();
    w->setEnabled(false);
    m_before->SetSizeMode(3); // fitted to its frame
    (void)m_before->Open(path, ext, false, false);
}

void CDlgCorrectMovie::OnOperation(int id)
{
    const auto& ops = Operations();
    const auto op = std::find_if(ops.begin(), ops.end(), [id](const Operation& o) { return o.id == id; });
    // Clicking the button that is already down changes nothing, so the ready sample is kept.
    if (op == ops.end() || (op->rotation == m_nRotation && op->effect == m_nEffect))
        return;
    // One operation at a time: a turn clears the effect and an effect the turn.
    m_nRotation = op->rotation;
    m_nEffect = op->effect;
    // The order matters: stop the timer, empty the sample player, and only then delete the file it
    // was playing.
    m_playbackTimer.stop();
    if (m_after)
        m_after->SetFileName(QString());
    if (!m_strSamplePath.isEmpty())
        (void)DeleteFileForce(m_strSamplePath);
    // Without this BuildPreview would take the deleted sample for a ready one and try to play it.
    m_bSampleReady = false;
    if (m_before)
        m_before->Stop();
    BuildPreview();
}

void CDlgCorrectMovie::OnPreview()
{
    BuildPreview();
}

void CDlgCorrectMovie::BuildPreview()
{
    // m_bOpen is false once Release has run, so a late timer or click does no work on a closed
    // dialog.
    if (!m_bOpen || !m_before || !m_after)
        return;
    QString path, ext;
    if (!ResolveVideo(&path, &ext)) {
        ShowMessage(kPreviewError);
        return;
    }
    // A sample stays valid until the operation changes or the work files are deleted, so pressing
    // the preview button again only replays it.
    if (m_bSampleReady) {
        StartPlayback();
        return;
    }
    const QString tmp = g_DesktopManager.GetTmpDir();
    quint64 free = 0;
    // The folder must exist, its free space must be readable, and at least 100000000 bytes must be
    // free; failing any of these gives the same message.
    if (!QFileInfo(tmp).isDir() || GetDriveFreeSpace(tmp + u'/', &free) != 0 || free < kPreviewSpace) {
        ShowMessage(kPreviewError);
        return;
    }
    // The sample path is the same for every operation, so the player has to drop the old file
    // before it is deleted and written anew.
    m_after->SetFileName(QString());
    m_strSamplePath = tmp + u'/' + QLatin1String(kSampleName);
    (void)DeleteFileForce(m_strSamplePath);

    // The conversion's progress dialog keeps the events going: nothing here
    // may start another preview meanwhile.
    setEnabled(false);
    QSize refused;
    const int result
        = ConvertVideoFile(path, m_strSamplePath, m_nRotation, m_nEffect, 1, QString(), nullptr, &refused);
    setEnabled(true);
    // The events handled during the conversion may have closed the dialog; Release has then let
    // the players go and nothing may be started.
    if (!m_bOpen)
        return;
    // 1 is a finished sample and 0 a failure, with its own text when a refused size was reported.
    // Any other result ends without a message and leaves no ready sample.
    if (result == 1) {
        m_bSampleReady = true;
        StartPlayback();
    } else if (result == 0) {
        ShowMessage(refused.isEmpty() ? kPreviewError : VideoTooLargeMessage(refused));
    }
}

void CDlgCorrectMovie::StartPlayback()
{
    // Both from the beginning.
    m_before->Stop();
    (void)m_before->Play();
    // A replay keeps the loaded file; the name is set only after the player was emptied.
    if (m_after->FileName() != m_strSamplePath)
        m_after->SetFileName(m_strSamplePath);
    m_after->Stop();
    m_after->Play();
    m_playbackTimer.start();
}

void CDlgCorrectMovie::OnPlaybackTimer()
{
    if (!m_before || !m_after)
        return;
    // The original alone decides the end for both players: playback goes on while it is not
    // stopped and stands at 3.0 seconds or less. The timer looks every 100 ms, so the stop comes
    // slightly after the limit, and a shorter video ends it earlier.
    if (m_before->GetPlayState() != IMoviePlayer::Stopped
        && m_before->GetPositionSeconds() <= kPreviewSeconds)
        return;
    m_playbackTimer.stop();
    m_before->Stop();
    m_after->Stop();
}

// Called first by every button that leaves or saves. The path is kept after the delete, so Release
// tries once more if the file could not be removed here.
void CDlgCorrectMovie::DeleteWorkFiles()
{
    WaitCursor wait;
    m_playbackTimer.stop();
    if (m_after)
        m_after->SetFileName(QString());
    if (!m_strSamplePath.isEmpty())
        (void)DeleteFileForce(m_strSamplePath);
    // The sample is gone: a later preview builds it again.
    m_bSampleReady = false;
}

void CDlgCorrectMovie::Save(const SaveAsRequest& request)
{
    // Handed to the save, which can call it to make both players close their files before the
    // video is replaced. It captures this, so it must not be kept beyond the call below.
    auto release = [this] {
        m_playbackTimer.stop();
        if (m_before) {
            (void)m_before->Close();
            (void)m_before->Reset();
        }
        if (m_after)
            m_after->SetFileName(QString());
    };
    const VideoSaveOutcome out
        = ApplyVideoCorrectionAndSave(m_nItemNo, m_nRotation, m_nEffect, request, release);
    // Taken over before the result is looked at, so that row changes reported by a failed or
    // cancelled save reach the views too.
    m_changes.Append(out.changes);
    if (!out.message.isEmpty())
        ShowMessage(
            out.message, out.caption, out.result == VIDEO_SAVE_NO_SPACE ? MB_OK | MB_ICONEXCLAMATION : MB_OK);
    switch (out.result) {
    case VIDEO_SAVE_DONE:
        // Records the item that now holds the video, which in save-as mode is the new one and not
        // m_nItemNo.
        m_auWorkItemsB.push_back(quint32(out.savedItemNo));
        EndDialog(RESULT_NEXT);
        break;
    // A full drive ends the whole run, while the default case below fails this item only.
    case VIDEO_SAVE_NO_SPACE:
        EndDialog(RESULT_END);
        break;
    case VIDEO_SAVE_CANCELLED:
        // The video is as it was: it is shown again and the user may go on.
        ShowBeforeVideo();
        break;
    default:
        EndDialog(RESULT_FAILED);
        break;
    }
}

void CDlgCorrectMovie::OnOK()
{
    DeleteWorkFiles();
    // An empty request has all its numbers 0, which means a plain overwrite.
    Save(SaveAsRequest());
}

void CDlgCorrectMovie::OnSaveAs()
{
    DeleteWorkFiles();
    CDlgSaveAs dlg(this);
    dlg.m_nItemNo = m_nItemNo;
    dlg.m_context = m_context;
    const int result = dlg.DoModal();
    // Added for every result, because the name dialog can change rows itself before the video is
    // saved.
    m_changes.Append(dlg.m_changes);
    // A result other than these two, such as cancelling the name dialog, leaves this dialog open;
    // the sample is gone by then and the next preview converts again.
    if (result == IDOK) {
        Save(dlg.m_request);
    } else if (result == CDlgSaveAs::IDFAILED) {
        ShowMessage(QStringLiteral("不正な処理が行われました。保存処理が行えませんでした。"));
        EndDialog(RESULT_FAILED);
    }
}

void CDlgCorrectMovie::OnSkip()
{
    DeleteWorkFiles();
    // Skipping goes on with the next item, whereas OnCancel ends the run with RESULT_END.
    EndDialog(RESULT_NEXT);
}

void CDlgCorrectMovie::OnCancel()
{
    DeleteWorkFiles();
    EndDialog(RESULT_END);
}

// Runs from done() and again from the destructor, so each step must bear repeating. The timers
// stop first, then the players close, then the sample is deleted.
void CDlgCorrectMovie::Release()
{
    m_startTimer.stop();
    m_playbackTimer.stop();
    if (m_before) {
        (void)m_before->Close();
        (void)m_before->Reset();
    }
    if (m_after)
        m_after->SetFileName(QString());
    if (!m_strSamplePath.isEmpty())
        (void)DeleteFileForce(m_strSamplePath);
    m_bSampleReady = false;
    // Clears the shared setting only if this dialog still holds it, so the second call cannot
    // switch it off for another dialog opened in between.
    if (m_bOpen) {
        MainFrame().Settings().m_bMovieCorrecting = 0;
        m_bOpen = false;
    }
}

void CDlgCorrectMovie::done(int result)
{
    // However the dialog is left, the work files go and the players let go.
    Release();
    CDialogBase::done(result);
}
