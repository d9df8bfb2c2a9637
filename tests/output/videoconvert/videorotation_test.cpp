// Turning video items through the data pane's rotation: the FFmpeg converter
// for real videos, and a converter double that stalls.
#include "browser/datapane/folderfixture.h"
#include "browser/rewrite/videoconversion.h"
#include "output/videoconvert/videoconverterfactory.h"
#include "shell/mainframe/commandids.h"
#include "shell/progress/dlgprogressstatus.h"
#include "store/sidefiles/sidefiles.h"

#include <QFile>
#include <QPushButton>
#include <QTimer>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// A missing file gives an empty array, so comparing with bytes read earlier from a real file also
// shows that the file is there.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns an invalid size when the file can't be read or has no video stream, so a comparison with
// a real size fails.
QSize VideoSize(const QString& path)
{
    QSize size;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return size;
    if (avformat_find_stream_info(in, nullptr) >= 0)
        for (unsigned i = 0; i < in->nb_streams; ++i)
            if (in->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                size = QSize(in->streams[i]->codecpar->width, in->streams[i]->codecpar->height);
    avformat_close_input(&in);
    return size;
}

// A converter that writes a little and then never moves.
class StallingConverter final : public IVideoConverter
{
public:
    // Succeeds and leaves a broken file at the target, so that the caller has something to clear
    // away after the failure.
    bool Convert(const QString&, const QString& target, int, int) override
    {
        QFile f(target);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("RIFF....AVI truncated");
        return true;
    }
    void SetStopPosition(qint64) override { }
    void Run() override { }
    bool PollComplete() override { return false; }
    bool ReachedEnd() const override { return false; }
    // The same answer that CVideoConverter::ProgressPercent gives for a stall, but from the first
    // call on, so the test needn't wait for a hundred polls without movement. As PollComplete
    // stays false, this is the only sign that the conversion won't end.
    int GetProgressPercent() override { return -1; }
    void GetPositions(qint64* current, qint64* duration) override
    {
        *current = 5;
        *duration = 100;
    }
    void Stop() override { }
    bool Cleanup() override { return true; }
};

class StallingFactory final : public IVideoConverterFactory
{
public:
    std::unique_ptr<IVideoConverter> Create() override { return std::make_unique<StallingConverter>(); }
};

class VideoRotationTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        // The real converter is put in place for every test; one that needs another sets its own
        // seams on top.
        m_converters = std::make_unique<ScopedSeams>(SeamSet().set<IVideoConverterFactory>(&m_factory));
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp, so the converter seam is gone before the base
        // fixture ends.
        m_converters.reset();
        FolderDisplayTest::TearDown();
    }
    // One second of pattern without sound; the sound isn't looked at in these tests. False means
    // that the tool is missing, took over a minute or failed.
    static bool MakeClip(const QString& path, const QStringList& codec)
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (tool.isEmpty())
            return false;
        QProcess p;
        QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=160x120:rate=25:duration=1")};
        args << codec << path;
        p.start(tool, args);
        return p.waitForFinished(60000) && p.exitCode() == 0;
    }
    ItemData ImportClip(const QString& name, const QStringList& codec)
    {
        const QString source = m_sources + u'/' + name;
        // An ASSERT can't be used in a function that returns a value, so a failed clip is reported
        // here and the import still runs.
        EXPECT_TRUE(MakeClip(source, codec)) << qPrintable(name);
        return Import(source);
    }
    // Built from the item passed in, not from the database. An ItemData taken before a turn thus
    // still names the old file, which the tests use to check that the file is gone.
    QString FileOf(const ItemData& item) const { return m_albumDir + u'/' + item.Title + u'.' + item.Ext; }
    // Reads the item afresh from the database, to show what a turn stored there, apart from what
    // the pane holds in memory.
    ItemData Row(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(item));
        return item;
    }
    // The command acts on the item shown in the pane, so the item is shown first. Settling after
    // each step comes before the next one and before the caller's checks.
    void Turn(qint32 itemNo, int id)
    {
        pane().ShowItem(IndexOf(itemNo), true);
        Settle();
        pane().RunItemCommand(id, 0);
        Settle();
    }
    QStringList Leftovers() const
    {
        QStringList found;
        // Hidden files have to be asked for, or names that begin with a dot wouldn't be listed at
        // all.
        for (const QString& name : QDir(m_albumDir).entryList(QDir::Files | QDir::Hidden))
            if (name.contains(QStringLiteral(".tmp")) || name.startsWith(u'.'))
                found << name;
        return found;
    }

    // Declared before the seams that point to it, so it is destroyed after them.
    VideoConverterFactory m_factory;
    std::unique_ptr<ScopedSeams> m_converters;
};

TEST_F(VideoRotationTest, MpegAndMp4VideosBecomeTurnedAviFilesAndKeepTheirFirstVersion)
{
    const ItemData mpg
        = ImportClip(QStringLiteral("walk.mpg"), {QStringLiteral("-c:v"), QStringLiteral("mpeg1video")});
    const ItemData mp4
        = ImportClip(QStringLiteral("run.mp4"), {QStringLiteral("-c:v"), QStringLiteral("mpeg4")});
    ASSERT_EQ(mpg.ItemType, IT_VIDEO);
    ASSERT_EQ(mp4.ItemType, IT_VIDEO);
    // The bytes are taken before the first turn, because the files are replaced by AVI files and
    // only the kept first versions can be compared later.
    const QByteArray mpgBytes = Bytes(FileOf(mpg));
    const QByteArray mp4Bytes = Bytes(FileOf(mp4));
    Show(m_root);

    for (const ItemData& item : {mpg, mp4}) {
        Turn(item.ItemNo, cmd::CellRotateRight); // right, 90 degrees
        EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
        const ItemData row = Row(item.ItemNo);
        EXPECT_EQ(row.Ext, QStringLiteral("avi"));
        EXPECT_EQ(row.Title, item.Title);
        // The item still carries the old extension, so this asks for the MPEG or MP4 file.
        EXPECT_FALSE(QFileInfo::exists(FileOf(item)));
        EXPECT_EQ(VideoSize(FileOf(row)), QSize(120, 160));
        // The list in memory has to follow the database, or the pane would go on looking for the
        // old file.
        EXPECT_EQ(g_ItemArray.GetAt(IndexOf(item.ItemNo))->Item.Ext, QStringLiteral("avi"));
    }
    QString kept;
    ASSERT_TRUE(FindOriginalFileIn(m_dbPath, mpg.ItemNo, &kept));
    EXPECT_TRUE(kept.endsWith(QStringLiteral(".mpg")));
    EXPECT_EQ(Bytes(kept), mpgBytes);
    ASSERT_TRUE(FindOriginalFileIn(m_dbPath, mp4.ItemNo, &kept));
    EXPECT_EQ(Bytes(kept), mp4Bytes);
    // The stored number is the effect times 256 plus the turn: no effect and turn 1 give 1.
    EXPECT_EQ(RegistryValue(
                  HKEY_CURRENT_USER, QString::fromLatin1(kCnvParamKey), QString::fromLatin1(kCnvParamValue))
                  .toInt(),
        1);

    // A second turn: the AVI is turned again under its own name, the first
    // version stays the MPEG file.
    Turn(mpg.ItemNo, cmd::CellRotate180); // 180 degrees
    const ItemData row = Row(mpg.ItemNo);
    EXPECT_EQ(row.Title + u'.' + row.Ext, QStringLiteral("walk.avi"));
    // The file was already 120 x 160 after the first turn, and a half turn keeps the sides.
    EXPECT_EQ(VideoSize(FileOf(row)), QSize(120, 160));
    ASSERT_TRUE(FindOriginalFileIn(m_dbPath, mpg.ItemNo, &kept));
    EXPECT_EQ(Bytes(kept), mpgBytes);
    // Three turns have been made, but only one first version is kept for each of the two items.
    EXPECT_EQ(QDir(OriginalFolderOf(m_dbPath)).entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(Leftovers().isEmpty()) << qPrintable(Leftovers().join(u' '));
}

TEST_F(VideoRotationTest, ATakenAviNameIsLeftAloneAndACancelLeavesNoDestination)
{
    const ItemData clip
        = ImportClip(QStringLiteral("clip.mpg"), {QStringLiteral("-c:v"), QStringLiteral("mpeg1video")});
    // Someone else's file of the name the turned video would take.
    {
        QFile foreign(m_albumDir + QStringLiteral("/clip.avi"));
        ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
        foreign.write("not ours");
    }
    const QByteArray clipBytes = Bytes(FileOf(clip));
    // With this setting at 0 no first version is kept, which the end of this test checks.
    m_frame->Settings().KankyoEditOriginal = 0;
    Show(m_root);

    // Cancel as soon as the conversion's dialog shows.
    QTimer poll;
    // The dialog appears while Turn is still running, so the cancel has to come from a timer
    // started beforehand. It looks through the top-level windows on each pass of the event loop
    // and stops itself after one click.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<CDlgProgressStatus*>(w); dlg && dlg->isVisible())
                if (auto* cancel = dlg->GetDlgItem<QPushButton>(IDCANCEL)) {
                    cancel->click();
                    poll.stop();
                }
    });
    poll.start(0);
    Turn(clip.ItemNo, cmd::CellRotateLeft);
    // Needed if the dialog never appeared: a timer still running would cancel the second turn
    // below.
    poll.stop();
    EXPECT_EQ(m_boxes.count(), 0u) << "a cancel is no failure";
    EXPECT_EQ(Bytes(FileOf(clip)), clipBytes);
    EXPECT_EQ(Row(clip.ItemNo).Ext, QStringLiteral("mpg"));
    // This is the name the turned video would have taken, since clip.avi is in use; the cancel
    // must not leave it behind.
    EXPECT_FALSE(QFileInfo::exists(m_albumDir + QStringLiteral("/clipその2.avi")));
    EXPECT_TRUE(Leftovers().isEmpty()) << qPrintable(Leftovers().join(u' '));

    // The same turn without a cancel, to show that the cancelled one left nothing in its way.
    Turn(clip.ItemNo, cmd::CellRotateLeft);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    const ItemData row = Row(clip.ItemNo);
    // The title changes together with the file's name, so that the row still leads to its file.
    EXPECT_EQ(row.Title, QStringLiteral("clipその2"));
    EXPECT_EQ(row.Ext, QStringLiteral("avi"));
    EXPECT_EQ(VideoSize(FileOf(row)), QSize(120, 160));
    EXPECT_EQ(Bytes(m_albumDir + QStringLiteral("/clip.avi")), QByteArray("not ours"));
    EXPECT_FALSE(QFileInfo::exists(FileOf(clip))) << "no first version asked for: the MPEG file went";
    QString kept;
    EXPECT_FALSE(FindOriginalFileIn(m_dbPath, clip.ItemNo, &kept));
    EXPECT_TRUE(Leftovers().isEmpty()) << qPrintable(Leftovers().join(u' '));
}

TEST_F(VideoRotationTest, AStalledConversionIsAFailureAndTheVideoStays)
{
    const ItemData clip
        = ImportClip(QStringLiteral("clip.mpg"), {QStringLiteral("-c:v"), QStringLiteral("mpeg1video")});
    const ItemData locked
        = ImportClip(QStringLiteral("locked.mpg"), {QStringLiteral("-c:v"), QStringLiteral("mpeg1video")});
    // Write protection is set on the album's copy, after the import has put it there.
    ASSERT_TRUE(QFile::setPermissions(FileOf(locked), QFile::ReadOwner));
    const QByteArray clipBytes = Bytes(FileOf(clip));
    const ThumbData thumb = ThumbRow(clip.ItemNo);
    StallingFactory stalling;
    // Covers the factory set in SetUp until the end of this test, so both turns below would get
    // the stalling converter.
    ScopedSeams seams(SeamSet().set<IVideoConverterFactory>(&stalling));
    Show(m_root);

    Turn(clip.ItemNo, cmd::CellRotateRight);
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("回転中にエラーが発生しました。"));
    EXPECT_EQ(Bytes(FileOf(clip)), clipBytes);
    EXPECT_FALSE(QFileInfo::exists(m_albumDir + QStringLiteral("/clip.avi"))) << "the truncated copy went";
    EXPECT_EQ(Row(clip.ItemNo).Ext, QStringLiteral("mpg"));
    // The thumbnail must not be turned when the video wasn't.
    EXPECT_EQ(ThumbRow(clip.ItemNo).ThumbData, thumb.ThumbData);
    QString kept;
    EXPECT_FALSE(FindOriginalFileIn(m_dbPath, clip.ItemNo, &kept));
    EXPECT_TRUE(Leftovers().isEmpty()) << qPrintable(Leftovers().join(u' '));

    // Emptied so that the count for the second turn starts from zero.
    m_boxes.clear();
    Turn(locked.ItemNo, cmd::CellRotateRight);
    ASSERT_EQ(m_boxes.count(), 1u);
    // The stalling converter is still in place, so a conversion that had started would end in the
    // other message. This text shows that the write protection was noticed instead.
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral("ファイル locked.mpg は書込み禁止になっていますので、回転できません。"));
}

} // namespace
