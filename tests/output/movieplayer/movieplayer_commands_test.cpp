// The player's commands on videos the tests make with FFmpeg: the picture
// extraction and the thumbnail, the item menu of a right click in the preview
// pane, the full-screen bar, the export to AVI with its progress and cancel,
// the mute, a file of sound alone, and the media back end chosen at start.
#include "browser/context/browsercontext.h"
#include "browser/operations/movieframe.h"
#include "browser/preview/previewhost.h"
#include "browser/preview/previewpane.h"
#include "output/movieplayer/movieplayerfactory.h"
#include "output/movieplayer/movieplayerwnd.h"
#include "pipeline/import/importkind.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/imaging/lead.h"
#include "platform/settings/profile.h"
#include "platform/video/mediabackend.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/fakeframeview.h"
#include "shell/mainframe/mainframe.h"
#include "shell/mainframe/skintoolbar.h"
#include "shell/mainframe/toolbartable.h"
#include "support/currentalbumtest.h"

#include <QFile>
#include <QMediaPlayer>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <functional>
#include <sys/stat.h>

namespace {

// A video (or sound) file written by the FFmpeg tool from its test sources.
bool RunFfmpeg(const QStringList& args)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (tool.isEmpty())
        return false;
    QProcess p;
    p.start(tool,
        QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y")}
            + args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList Source(const char* filter)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QString::fromLatin1(filter)};
}

// The kinds of file the tests play: a 3 s MPEG-1 AVI, a 10 s H.264 MP4 with
// AAC sound, 720 x 480 with pixels of 8:9 (shown as 4:3) and a 3GP of sound.
bool MakeClip(const QString& path)
{
    return RunFfmpeg(Source("testsrc=size=320x240:rate=25:duration=3")
        + QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg1video"), QStringLiteral("-q:v"),
            QStringLiteral("4"), path});
}
bool MakeLongMp4(const QString& path)
{
    return RunFfmpeg(Source("testsrc=size=160x120:rate=25:duration=10")
        + Source("sine=frequency=440:sample_rate=44100:duration=10")
        + QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
            QStringLiteral("-shortest"), path});
}
bool MakeWide(const QString& path)
{
    return RunFfmpeg(Source("testsrc=size=720x480:rate=25:duration=2")
        + QStringList{QStringLiteral("-vf"), QStringLiteral("setsar=8/9"), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
}
bool MakeSound(const QString& path)
{
    return RunFfmpeg(Source("sine=frequency=440:sample_rate=44100:duration=3")
        + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), path});
}

// The duration ffprobe reads from a file, -1 when it reads none.
double ProbeSeconds(const QString& path)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    bool ok = false;
    const double seconds = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

struct FrameWindow : IMainWindow {
    QWidget* frame = nullptr;
    QWidget* Widget() override { return frame; }
};

// The export's progress dialog: the positions shown, and a cancel when asked.
struct FakeProgress : IProgress {
    QList<int> positions;
    bool cancel = false;
    void SetRange(int, int) override { }
    void SetPos(int pos) override { positions << pos; }
    void SetText(const QString&) override { }
    int CheckCancel() override { return cancel ? 1 : 0; }
    void SetWindowText(const QString&) override { }
};

struct FakeHost : IPreviewHost {
    QSet<int> available;
    QList<QPair<int, int>> commands;
    bool IsPreviewPaneShown() const override { return true; }
    int FirstSelectedIndex() const override { return -1; }
    void ShowItemStatus(int) override { }
    void SetZoomStatusText(const QString&) override { }
    void MoveThumbSelection(int) override { }
    void DeleteSelectedItems() override { }
    void OpenItemForEditing(int) override { }
    bool CanRunPreviewCommand(int id) const override { return available.contains(id); }
    void RunPreviewCommand(int id, int index) override { commands << qMakePair(id, index); }
};

class MovieCommandsTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        if (HasFatalFailure())
            return;
        g_DesktopManager.ClearItemArray();
        g_DesktopManager.SetSelection(m_root, nullptr);
        ASSERT_TRUE(g_DesktopManager.GetFolderDirByNo(m_root.FolderNo, &m_dir, false));
        if (!m_dir.endsWith(u'/'))
            m_dir += u'/';
        m_host.resize(640, 545);
        m_player = new CMoviePlayerWnd(&m_host);
        m_player->setGeometry(0, 0, 640, 545);
        m_player->Reset();
        m_host.show();
        m_player->SetContext(&m_context);
        m_player->SetItemIndexSource([this] { return m_index; });
    }
    void TearDown() override
    {
        delete m_player;
        g_DesktopManager.ClearItemArray();
        CurrentAlbumTest::TearDown();
    }

    // A row and an entry for a file of the root folder; a video gets a stored
    // thumbnail. The entry's index.
    int registerFile(const QString& title, const QString& ext, int kind)
    {
        ItemData item;
        InitImportItemData(&item, kind, ext);
        item.Title = title;
        item.Ext = ext;
        item.FolderNo = m_root.FolderNo;
        EXPECT_TRUE(db().AddItem(item)) << qPrintable(db().m_strError);
        if (kind == IK_VIDEO || kind == IK_SOUND) {
            ThumbData t;
            t.ItemNo = item.ItemNo;
            t.ThumbSizeX = t.ThumbSizeY = 8;
            t.ThumbData = QByteArray("thumbnail bytes");
            EXPECT_TRUE(db().AddThumbnail(t));
        }
        auto e = std::make_unique<ItemEntry>();
        e->Item = item;
        const int index = int(g_ItemArray.GetSize());
        EXPECT_TRUE(g_ItemArray.SetAtGrow(index, std::move(e)));
        return index;
    }
    // Opens the video of the entry, stopped at its first picture.
    void openEntry(int index)
    {
        m_index = index;
        const ItemData& item = g_ItemArray.GetAt(index)->Item;
        ASSERT_TRUE(m_player->Open(m_dir + item.Title + u'.' + item.Ext, item.Ext, false, true));
    }
    int rowsOfFolder()
    {
        int count = 0;
        EXPECT_TRUE(db().CountFolderItems(m_root.FolderNo, count));
        return count;
    }

    QString m_dir;
    QWidget m_host;
    // The browser's context the player is handed: the shown list alone.
    CBrowserContext m_context{g_ItemArray};
    CMoviePlayerWnd* m_player = nullptr;
    int m_index = -1;
};

// The back end is FFmpeg's unless the environment names one: the tests' own
// start made the same choice, and a player of this process loaded it.
TEST(MediaBackend, FfmpegUnlessTheUserChoseOne)
{
    const QByteArray saved = qgetenv(kMediaBackendVariable);
    qunsetenv(kMediaBackendVariable);
    EXPECT_EQ(UseDefaultMediaBackend(), QByteArray("ffmpeg"));
    qputenv(kMediaBackendVariable, QByteArray());
    EXPECT_EQ(UseDefaultMediaBackend(), QByteArray("ffmpeg"));
    qputenv(kMediaBackendVariable, QByteArray("gstreamer"));
    EXPECT_EQ(UseDefaultMediaBackend(), QByteArray("gstreamer"));
    qputenv(kMediaBackendVariable, saved);

    EXPECT_EQ(saved, QByteArray("ffmpeg"));
    {
        QMediaPlayer player;
    }
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains("libffmpegmediaplugin.so"));
    EXPECT_FALSE(mapped.contains("libgstreamermediaplugin.so"));
}

// Extraction beside pictures of the same name: the next free number, counting
// a file that is not registered, which stays as it was; the new item joins the
// list without a reload and has its thumbnail; the player keeps its state.
TEST_F(MovieCommandsTest, ExtractTakesTheNextFreeNameAndJoinsTheList)
{
    testsupport::MessageRecorder messages;
    ASSERT_TRUE(MakeClip(m_dir + QStringLiteral("clip.avi")));
    const int clip = registerFile(QStringLiteral("clip"), QStringLiteral("avi"), IK_VIDEO);
    for (const QString& title : {QStringLiteral("clipの画像"), QStringLiteral("clipの画像その2")}) {
        QImage(4, 4, QImage::Format_RGB32).save(m_dir + title + QStringLiteral(".jpg"));
        registerFile(title, QStringLiteral("jpg"), IK_PICTURE);
    }
    const QString stranger = m_dir + QStringLiteral("clipの画像その3.jpg");
    ASSERT_TRUE(testsupport::WriteBytes(stranger, QByteArray("not ours")));
    openEntry(clip);
    ASSERT_TRUE(m_player->SetPosition(1000));
    const int stateBefore = m_player->GetPlayState();

    QSignalSpy inserted(&g_ItemArray, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&g_ItemArray, &QAbstractItemModel::modelReset);
    const mode_t umaskBefore = ::umask(022);
    QTest::mouseClick(m_player->GetButton(CMoviePlayerWnd::IDC_EXTRACT), Qt::LeftButton);
    ::umask(umaskBefore);

    EXPECT_EQ(messages.count(), 0u) << qPrintable(messages.lastText());
    const QString made = m_dir + QStringLiteral("clipの画像その4.jpg");
    ASSERT_TRUE(QFileInfo::exists(made));
    EXPECT_EQ(testsupport::ReadBytes(stranger), QByteArray("not ours"));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(g_ItemArray.GetSize(), 4);
    const ItemData& item = g_ItemArray.GetAt(3)->Item;
    EXPECT_EQ(item.Title, QStringLiteral("clipの画像その4"));
    EXPECT_EQ(item.Ext, QStringLiteral("jpg"));
    EXPECT_EQ(item.ItemType, IT_PICTURE);
    EXPECT_EQ(item.FolderNo, m_root.FolderNo);
    ItemData row;
    row.ItemNo = item.ItemNo;
    ASSERT_TRUE(db().GetItem(row));
    EXPECT_EQ(row.Title, item.Title);
    EXPECT_TRUE(hasThumbnail(item.ItemNo));
    ThumbPosData pos;
    pos.ItemNo = item.ItemNo;
    bool found = false;
    ASSERT_TRUE(db().GetThumbPos(pos, found));
    EXPECT_TRUE(found);
    CLead picture;
    ASSERT_EQ(picture.LoadFile(made, 0, 1, 1), 0);
    EXPECT_EQ(picture.PictureWidth(), 320);
    EXPECT_EQ(picture.PictureHeight(), 240);
    EXPECT_EQ(m_player->GetPlayState(), stateBefore);
    EXPECT_EQ(m_player->GetPath(), m_dir + QStringLiteral("clip.avi"));
    // No picture files besides the ones named: nothing half-written stays.
    EXPECT_EQ(QDir(m_dir).entryList({QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden).size(), 4);
    // The picture is the user's like any other, not owner-only as its
    // temporary name was: what the umask leaves of 0666.
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// Pixels of 8:9 make a 720 x 480 frame a 720 x 540 picture.
TEST_F(MovieCommandsTest, ExtractCorrectsTheProportions)
{
    ASSERT_TRUE(MakeWide(m_dir + QStringLiteral("wide.mp4")));
    openEntry(registerFile(QStringLiteral("wide"), QStringLiteral("mp4"), IK_VIDEO));
    ASSERT_TRUE(m_player->ExtractPicture());
    CLead picture;
    ASSERT_EQ(picture.LoadFile(m_dir + QStringLiteral("wideの画像.jpg"), 0, 1, 1), 0);
    EXPECT_EQ(picture.PictureWidth(), 720);
    EXPECT_EQ(picture.PictureHeight(), 540);
}

// The refusals, each with its text and caption, and nothing written.
TEST_F(MovieCommandsTest, ExtractRefusals)
{
    testsupport::MessageRecorder messages;
    ASSERT_TRUE(MakeClip(m_dir + QStringLiteral("clip.avi")));
    const int clip = registerFile(QStringLiteral("clip"), QStringLiteral("avi"), IK_VIDEO);
    openEntry(clip);
    const QString target = m_dir + QStringLiteral("clipの画像.jpg");
    const QString caption = QStringLiteral("画像の抽出");

    // A full folder: the limit in the message.
    MainFrame().Settings().KankyoShowFolderMax2000 = 10;
    for (int i = 0; i < 9; ++i)
        registerFile(QStringLiteral("p%1").arg(i), QStringLiteral("jpg"), IK_PICTURE);
    ASSERT_EQ(rowsOfFolder(), 10);
    EXPECT_FALSE(m_player->ExtractPicture());
    EXPECT_EQ(messages.lastText(), QStringLiteral("データの登録は、各フォルダ 10 件までです"));
    EXPECT_EQ(messages.lastCaption(), caption);
    EXPECT_EQ(messages.messages().back().type, unsigned(MB_OK | MB_ICONEXCLAMATION));
    MainFrame().Settings().KankyoShowFolderMax2000 = 2000;

    // No item of the movie's.
    m_index = -1;
    EXPECT_FALSE(m_player->ExtractPicture());
    EXPECT_EQ(messages.lastText(), QStringLiteral("データが見つかりません。"));
    m_index = clip;

    // A read-only folder (a row of a medium's album; the operation is given
    // it here); and the search results, where nothing happens.
    FolderData node = m_root;
    node.ReadOnly = true;
    const itemops::FrameExtraction readOnly = itemops::ExtractMovieFrame(
        CurrentAlbumAccess(false), node, &g_ItemArray.GetAt(clip)->Item, m_player->GetPath(), 0, 2000);
    ASSERT_EQ(readOnly.changes.messages.size(), 1u);
    EXPECT_EQ(readOnly.changes.messages[0].text, QStringLiteral("このメディアは書き込みできません。"));
    EXPECT_EQ(readOnly.changes.messages[0].caption, caption);
    EXPECT_TRUE(readOnly.changes.inserted.empty());
    node.ReadOnly = false;
    node.Kind = NK_SEARCH_RESULT;
    g_DesktopManager.SetSelection(node, nullptr);
    messages.clear();
    EXPECT_FALSE(m_player->ExtractPicture());
    EXPECT_EQ(messages.count(), 0u);
    g_DesktopManager.SetSelection(m_root, nullptr);

    // The row cannot be added: the picture goes again and the failure is told.
    db().Execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON ItemMST BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const int rows = rowsOfFolder();
    const qsizetype entries = g_ItemArray.GetSize();
    EXPECT_FALSE(m_player->ExtractPicture());
    EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("画像を登録できませんでした。")))
        << qPrintable(messages.lastText());
    EXPECT_TRUE(messages.lastText().contains(QStringLiteral("refused")));
    EXPECT_EQ(messages.lastCaption(), caption);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(rowsOfFolder(), rows);
    EXPECT_EQ(g_ItemArray.GetSize(), entries);
    EXPECT_EQ(QDir(m_dir).entryList({QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden).size(), 0);
    db().Execute(QStringLiteral("DROP TRIGGER refuse"));

    // A movie name that leaves no room for the picture's.
    // 81 x 3 bytes: a name of its own, but too long with "の画像.jpg".
    const QString longTitle(81, QChar(0x3042));
    ASSERT_TRUE(QFile::copy(m_dir + QStringLiteral("clip.avi"), m_dir + longTitle + QStringLiteral(".avi")));
    openEntry(registerFile(longTitle, QStringLiteral("avi"), IK_VIDEO));
    EXPECT_FALSE(m_player->ExtractPicture());
    EXPECT_EQ(messages.lastText(), QStringLiteral("画像を抽出するにはファイル名が長すぎます。"));
    EXPECT_EQ(messages.messages().back().type, unsigned(MB_OK));
}

// The thumbnail at 2 s is what the pipeline makes of that second; the cell of
// the item hears of it. Without an item the refusal is told.
TEST_F(MovieCommandsTest, ThumbnailOfTheFrameOnScreen)
{
    testsupport::MessageRecorder messages;
    ASSERT_TRUE(MakeLongMp4(m_dir + QStringLiteral("long.mp4")));
    const int index = registerFile(QStringLiteral("long"), QStringLiteral("mp4"), IK_VIDEO);
    openEntry(index);
    ASSERT_TRUE(m_player->SetPosition(2000));
    const ItemData item = g_ItemArray.GetAt(index)->Item;
    ThumbData expected;
    ASSERT_TRUE(MakeItemThumbnail(2, &expected, item, m_dir + QStringLiteral("long.mp4"), 2.0, false));

    QSignalSpy changed(&g_ItemArray, &QAbstractItemModel::dataChanged);
    QTest::mouseClick(m_player->GetButton(CMoviePlayerWnd::IDC_THUMBNAIL), Qt::LeftButton);
    EXPECT_EQ(messages.count(), 0u);
    ThumbData stored;
    stored.ItemNo = item.ItemNo;
    bool found = false;
    ASSERT_TRUE(db().GetThumbnail(stored, found));
    ASSERT_TRUE(found);
    EXPECT_EQ(stored.ThumbData, expected.ThumbData);
    EXPECT_EQ(stored.ThumbSizeX, expected.ThumbSizeX);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).value<QModelIndex>().row(), index);
    EXPECT_TRUE(changed.first().at(2).value<QList<int>>().contains(CItemPtrArray::ThumbnailRole));

    m_index = -1;
    EXPECT_FALSE(m_player->SetFrameAsThumbnail());
    EXPECT_EQ(messages.lastText(), QStringLiteral("サムネイルが作成できません。"));
    EXPECT_EQ(messages.lastCaption(), QStringLiteral("サムネイルの更新"));
}

// A file of sound alone plays on a black picture area, and can be muted.
TEST_F(MovieCommandsTest, SoundAlonePlaysOnBlack)
{
    ASSERT_TRUE(MakeSound(m_dir + QStringLiteral("voice.3gp")));
    const int index = registerFile(QStringLiteral("voice"), QStringLiteral("3gp"), IK_SOUND);
    m_index = index;
    ASSERT_TRUE(m_player->Open(m_dir + QStringLiteral("voice.3gp"), QStringLiteral("3gp"), true, false));
    EXPECT_TRUE(m_player->IsQuickTime());
    EXPECT_EQ(m_player->GetPlayState(), IMoviePlayer::Playing);
    EXPECT_TRUE(m_player->GetMovieRect().isEmpty());
    // It plays on (on a machine without a sound device too) and shows black.
    QTest::qWait(500);
    EXPECT_EQ(m_player->GetPlayState(), IMoviePlayer::Playing);
    const QImage shown = m_player->grab().toImage();
    for (const QPoint p : {QPoint(320, 250), QPoint(5, 30), QPoint(630, 470)})
        EXPECT_EQ(shown.pixel(p), qRgb(0, 0, 0)) << p.x() << ',' << p.y();

    EXPECT_FALSE(m_player->IsMuted());
    m_player->NegateQtMovieValue();
    EXPECT_TRUE(m_player->IsMuted());
    m_player->NegateQtMovieValue();
    EXPECT_FALSE(m_player->IsMuted());
    m_player->NegateQtMovieValue();
    ASSERT_TRUE(m_player->Close());
    EXPECT_FALSE(m_player->IsMuted()) << "the next movie is heard";
}

// The export: a range and the whole movie, a start past the end taken as the
// beginning, the progress on the first half of the bar, and a cancel.
TEST_F(MovieCommandsTest, ExportToAvi)
{
    ASSERT_TRUE(MakeLongMp4(m_dir + QStringLiteral("long.mp4")));
    ASSERT_TRUE(MakeClip(m_dir + QStringLiteral("clip.avi")));
    const QString out = testsupport::MakeTempDir(QStringLiteral("export")) + QStringLiteral("/out.avi");
    // Only a movie of the movie branch exports.
    openEntry(registerFile(QStringLiteral("clip"), QStringLiteral("avi"), IK_VIDEO));
    EXPECT_FALSE(m_player->ExportQtMovieToAvi(out, -1, 3));
    EXPECT_FALSE(QFileInfo::exists(out));
    openEntry(registerFile(QStringLiteral("long"), QStringLiteral("mp4"), IK_VIDEO));

    struct Case {
        qint32 start, end;
        double seconds;
    };
    const Case cases[] = {{-1, 3, 3.0}, {-1, -1, 10.0}, {20, 3, 3.0}, {4, 6, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1..%2").arg(c.start).arg(c.end).toStdString());
        FakeProgress progress;
        CMoviePlayerWnd::m_pQtExportProgress = &progress;
        CMoviePlayerWnd::m_nQtExportPercent = 0;
        CMoviePlayerWnd::m_bQtExportCancelled = false;
        ASSERT_TRUE(m_player->ExportQtMovieToAvi(out, c.start, c.end));
        EXPECT_NEAR(ProbeSeconds(out), c.seconds, 0.15);
        EXPECT_FALSE(CMoviePlayerWnd::m_bQtExportCancelled);
        ASSERT_FALSE(progress.positions.isEmpty());
        EXPECT_EQ(progress.positions.last(), 50);
        EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
        ASSERT_TRUE(QFile::remove(out));
    }
    // The picture and the sound are both there, as Motion JPEG in AVI.
    ASSERT_TRUE(m_player->ExportQtMovieToAvi(out, -1, 1));
    QProcess probe;
    probe.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("stream=codec_name"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), out});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString codecs = QString::fromLatin1(probe.readAllStandardOutput());
    EXPECT_TRUE(codecs.contains(QStringLiteral("mjpeg"))) << qPrintable(codecs);
    EXPECT_TRUE(codecs.contains(QStringLiteral("pcm_s16le"))) << qPrintable(codecs);
    ASSERT_TRUE(QFile::remove(out));

    // Half done shows 25; nothing moves back, and nothing shows without a dialog.
    FakeProgress progress;
    CMoviePlayerWnd::m_pQtExportProgress = &progress;
    CMoviePlayerWnd::m_nQtExportPercent = 0;
    EXPECT_EQ(CMoviePlayerWnd::QtExportProgress(1, 0, 32768), 0);
    EXPECT_EQ(CMoviePlayerWnd::m_nQtExportPercent, 25);
    EXPECT_EQ(progress.positions, QList<int>{25});
    EXPECT_EQ(CMoviePlayerWnd::QtExportProgress(1, 0, 16384), 0);
    EXPECT_EQ(CMoviePlayerWnd::QtExportProgress(2, 0, 65536), 0);
    EXPECT_EQ(progress.positions, QList<int>{25});
    CMoviePlayerWnd::m_pQtExportProgress = nullptr;
    EXPECT_EQ(CMoviePlayerWnd::QtExportProgress(1, 0, 65536), 0);

    // A cancel: false, the flag set, no file.
    progress.cancel = true;
    CMoviePlayerWnd::m_pQtExportProgress = &progress;
    CMoviePlayerWnd::m_nQtExportPercent = 0;
    EXPECT_FALSE(m_player->ExportQtMovieToAvi(out, -1, -1));
    EXPECT_TRUE(CMoviePlayerWnd::m_bQtExportCancelled);
    EXPECT_FALSE(QFileInfo::exists(out));
    CMoviePlayerWnd::m_pQtExportProgress = nullptr;
}

// In full screen a movement of the mouse brings the hidden bar back, unless the
// mouse stands where the viewer hid it.
TEST_F(MovieCommandsTest, MouseMoveShowsTheFullScreenBar)
{
    ResetProfileForTests();
    Profile().clear();
    WriteProfileString(
        QStringLiteral("Browser"), QStringLiteral("UpdateServer"), QStringLiteral("https://127.0.0.1:9"));
    CMainFrame frame([](CMainFrame&) { return std::make_unique<FakeFrameView>(); });
    ASSERT_TRUE(frame.Create());
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    FrameWindow window;
    window.frame = &frame;
    ScopedSeams seams(SeamSet().set<IMainWindow>(&window));
    frame.OnCommand(cmd::FullScreen);
    ASSERT_TRUE(frame.IsFullScreen());
    CSkinToolBar* bar = frame.ToolBar(kFullScreenBarId);
    ASSERT_NE(bar, nullptr);

    const QPoint hiddenAt = m_player->mapToGlobal(QPoint(100, 100));
    m_player->SetBarHiddenPointSource([hiddenAt] { return hiddenAt; });
    auto move = [&](QPoint local) {
        QMouseEvent e(QEvent::MouseMove, QPointF(local), QPointF(m_player->mapToGlobal(local)), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m_player, &e);
    };
    bar->hide();
    ASSERT_FALSE(frame.IsFullScreenToolBarVisible());
    move(QPoint(100, 100));
    EXPECT_FALSE(frame.IsFullScreenToolBarVisible());
    move(QPoint(140, 120));
    EXPECT_TRUE(frame.IsFullScreenToolBarVisible());

    // A right click in full screen opens no menu.
    int menus = 0;
    m_player->SetItemMenuSource([&](int) {
        ++menus;
        return std::make_unique<QMenu>();
    });
    m_player->SetMenuRunner([](QMenu&, const QPoint&) {});
    ASSERT_TRUE(MakeClip(m_dir + QStringLiteral("clip.avi")));
    openEntry(registerFile(QStringLiteral("clip"), QStringLiteral("avi"), IK_VIDEO));
    QTest::mouseClick(m_player, Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_EQ(menus, 0);
    frame.OnCommand(cmd::FullScreen);
}

// The preview pane's player opens the browser's item menu on a right click:
// the edit command greyed, the commands that change the file greyed in a
// read-only removable album, and the correction handing the item in.
TEST_F(MovieCommandsTest, ItemMenuFromThePreviewPane)
{
    MoviePlayerFactory factory;
    ScopedSeams players(SeamSet().set<IMoviePlayerFactory>(&factory));
    FakeHost host;
    host.available = {32997, 32998, 32943, 32944, 32945, 32942, 33023, 32941};
    CPreviewPane pane(host);
    pane.SetContext(m_context);
    pane.resize(640, 545);
    pane.show();
    ASSERT_TRUE(MakeClip(m_dir + QStringLiteral("clip.avi")));
    registerFile(QStringLiteral("other"), QStringLiteral("jpg"), IK_PICTURE);
    const int clip = registerFile(QStringLiteral("clip"), QStringLiteral("avi"), IK_VIDEO);
    pane.SelectItem(true, clip);
    auto* player = dynamic_cast<CMoviePlayerWnd*>(&pane.Movie());
    ASSERT_NE(player, nullptr);
    // The pane has the movie read in the background; it opens once read.
    QSignalSpy opened(player, &CMoviePlayerWnd::openFinished);
    ASSERT_TRUE(opened.wait(60000));
    ASSERT_EQ(player->GetPath(), m_dir + QStringLiteral("clip.avi"));
    ASSERT_EQ(player->GetItemIndex(), clip);

    QMap<int, bool> shown;
    int runs = 0;
    player->SetMenuRunner([&](QMenu& menu, const QPoint& at) {
        ++runs;
        EXPECT_EQ(at, player->mapToGlobal(QPoint(200, 150)));
        shown.clear();
        // The turns stand in a sub-menu of their own.
        std::function<void(const QMenu&)> walk = [&](const QMenu& m) {
            for (QAction* a : m.actions()) {
                if (a->isSeparator())
                    continue;
                if (a->menu()) {
                    walk(*a->menu());
                    continue;
                }
                shown[a->data().toInt()] = a->isEnabled();
                if (a->data().toInt() == 32998)
                    a->trigger(); // greyed, it does nothing
            }
        };
        walk(menu);
    });
    QTest::mouseClick(player, Qt::RightButton, {}, QPoint(200, 150));
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(shown.keys(), (QList<int>{32941, 32942, 32943, 32944, 32945, 32997, 32998, 33023}));
    for (auto it = shown.begin(); it != shown.end(); ++it)
        EXPECT_EQ(it.value(), it.key() != 32997) << it.key();
    ASSERT_EQ(host.commands.size(), 1);
    EXPECT_EQ(host.commands.first(), qMakePair(32998, clip));

    // A read-only removable album.
    FolderData node = m_root;
    node.Kind = NK_REMOVABLE_FOLDER;
    g_DesktopManager.SetSelection(node, nullptr);
    DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, m_albumNo);
    ASSERT_NE(entry, nullptr);
    entry->ReadOnly = true;
    QTest::mouseClick(player, Qt::RightButton, {}, QPoint(200, 150));
    entry->ReadOnly = false;
    ASSERT_EQ(runs, 2);
    for (int id : {32997, 32998, 32943, 32944, 32945})
        EXPECT_FALSE(shown.value(id, true)) << id;
    for (int id : {32942, 33023, 32941})
        EXPECT_TRUE(shown.value(id)) << id;

    // A player whose file is no entry's has no item to show a menu for.
    pane.ClearPane();
    QTest::mouseClick(player, Qt::RightButton, {}, QPoint(200, 150));
    EXPECT_EQ(runs, 2);
}

} // namespace
