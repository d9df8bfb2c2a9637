// Saving a corrected video as an operation of a generated album: overwrite
// with the first version kept once, a taken name left alone, save-as with its
// room and its replaced item, and every failure leaving the video as it was.
#include "correction/save/saveasname.h"
#include "correction/video/videocorrectionsave.h"
#include "output/videoconvert/videoconverterfactory.h"
#include "shell/progress/dlgprogressstatus.h"
#include "store/sidefiles/sidefiles.h"
#include "support/currentalbumtest.h"
#include "support/platformfakes.h"
#include "support/videofixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

namespace {

// A file that cannot be opened reads as empty, the same as an empty one, so a comparison of two
// missing files would pass.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A converter that writes a little and then never moves.
class StallingConverter final : public IVideoConverter
{
public:
    // Leaves 21 bytes at the target and reports success, so the save goes on to its waiting phase
    // with a broken result already on disk. The file list check after the stalled case shows that
    // this remnant is removed.
    bool Convert(const QString&, const QString& target, int, int) override
    {
        QFile f(target);
        return f.open(QIODevice::WriteOnly) && f.write("RIFF....AVI truncated") > 0;
    }
    void SetStopPosition(qint64) override { }
    void Run() override { }
    // Completion is never reported and the position below stays at 5 of 100, so the save can only
    // end by giving up on a conversion without progress, or by a cancel.
    bool PollComplete() override { return false; }
    bool ReachedEnd() const override { return false; }
    int GetProgressPercent() override { return -1; }
    void GetPositions(qint64* current, qint64* duration) override
    {
        *current = 5;
        *duration = 100;
    }
    void Stop() override { }
    bool Cleanup() override { return true; }
};

// Every call hands a fresh converter to the caller. The seam is given a pointer to the factory, so
// the factory has to outlive the seam.
class StallingFactory final : public IVideoConverterFactory
{
public:
    std::unique_ptr<IVideoConverter> Create() override { return std::make_unique<StallingConverter>(); }
};

// Runs each save against the album and database of the base class with a VideoConverterFactory
// installed. The helpers add rows and files separately, so a test can set up an item, a file or
// both, and then read back what the save did to each.
class VideoCorrectionSaveTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        // The closing slash lets the tests append a file name directly.
        m_folder = m_albumDir + u'/';
        m_converters = std::make_unique<ScopedSeams>(SeamSet().set<IVideoConverterFactory>(&m_factory));
        // Asks for the first version to be kept on overwriting. A test that wants none sets this
        // to 0 itself.
        MainFrame().Settings().KankyoEditOriginal = 1;
    }
    void TearDown() override
    {
        // Takes the seam out before the base class tears down, the reverse of the order in SetUp.
        m_converters.reset();
        CurrentAlbumTest::TearDown();
    }

    // Writes the file before its row. The checks here and in the other helpers are EXPECT, since
    // an ASSERT cannot be used in a function that returns a value.
    ItemData AddVideo(const QString& title)
    {
        EXPECT_TRUE(testsupport::WriteTestVideo(m_folder + title + QStringLiteral(".mpg")));
        return AddRow(title, QStringLiteral("mpg"));
    }

    // Adds the row alone; a test that needs a file behind it writes one itself. The item is
    // returned after AddItem has run, because the tests go on to use its ItemNo.
    ItemData AddRow(const QString& title, const QString& ext)
    {
        ItemData item;
        item.Title = title;
        item.Ext = ext;
        item.ItemType = IT_VIDEO;
        item.FolderNo = m_root.FolderNo;
        item.ItemDateTime = COleDateTime(QDateTime::currentDateTime());
        EXPECT_TRUE(db().AddItem(item)) << qPrintable(db().m_strError);
        return item;
    }

    ItemData Row(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(item));
        return item;
    }

    // A lookup that succeeds but leaves the title empty or gives another number counts as no row,
    // so the answer does not rest on the return value of GetItem alone.
    bool RowExists(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        return db().GetItem(item) && item.ItemNo == itemNo && !item.Title.isEmpty();
    }

    // An empty path stands for no kept version, which lets the tests check both the absence and
    // the place of the file.
    QString Kept(qint32 itemNo)
    {
        QString path;
        return FindOriginalFileIn(m_dbPath, itemNo, &path) ? path : QString();
    }

    // The files of the album folder other than the database's.
    QStringList Files() const
    {
        // Hidden files are listed too, so a leftover work file with a leading dot would fail the
        // comparisons. The default order is by name, and the expected lists are written in that
        // order. No test video may have a name starting with QF_ or Local, as it would be skipped.
        QStringList names;
        for (const QString& n : QDir(m_albumDir).entryList(QDir::Files | QDir::Hidden))
            if (!n.startsWith(QStringLiteral("QF_")) && !n.startsWith(QStringLiteral("Local")))
                names << n;
        return names;
    }

    // Goes through the two steps that precede a save-as: classify the name, then register the
    // copy. The new row therefore exists before the correction starts, and a save that fails has
    // to take it away again. The name is checked with the source's extension, mpg, although the
    // result becomes an AVI.
    SaveAsRequest RegisterAs(const ItemData& item, const QString& name)
    {
        const SaveAsTargetCheck target = ClassifySaveAsTarget(item, m_folder, name, item.Ext);
        const SaveAsRegistration reg = RegisterSaveAsCopy(item, name, item.Ext, target);
        EXPECT_TRUE(reg.ok);
        return reg.request;
    }

    QString m_folder;
    VideoConverterFactory m_factory;
    // Declared after m_factory, so it is destroyed first even if TearDown did not reset it.
    std::unique_ptr<ScopedSeams> m_converters;
};

TEST_F(VideoCorrectionSaveTest, OverwriteMakesAnAviAndKeepsTheMpegOnce)
{
    const ItemData item = AddVideo(QStringLiteral("walk"));
    const QString mpg = m_folder + QStringLiteral("walk.mpg");
    const QString avi = m_folder + QStringLiteral("walk.avi");
    const QByteArray first = Bytes(mpg);
    int released = 0;

    // The default request means overwriting the item itself. The callback only counts its calls;
    // it has to run exactly once.
    VideoSaveOutcome out
        = ApplyVideoCorrectionAndSave(item.ItemNo, 0, 3, SaveAsRequest(), [&] { ++released; });
    ASSERT_EQ(out.result, VIDEO_SAVE_DONE) << qPrintable(out.message);
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(out.message.isEmpty());
    EXPECT_EQ(out.savedItemNo, item.ItemNo);
    EXPECT_EQ(out.savedPath, avi);
    EXPECT_EQ(out.changes.pictureChanged, QList<qint32>{item.ItemNo});
    EXPECT_TRUE(out.changes.inserted.empty());
    EXPECT_TRUE(out.changes.removed.isEmpty());
    ItemData row = Row(item.ItemNo);
    EXPECT_EQ(row.Title, QStringLiteral("walk"));
    EXPECT_EQ(row.Ext, QStringLiteral("avi"));
    // The sepia video, and the MPEG file as the kept first version.
    const testsupport::DecodedVideo sepia = testsupport::DecodeTestVideo(avi);
    ASSERT_TRUE(sepia.ok);
    EXPECT_EQ(sepia.container, QStringLiteral("avi"));
    EXPECT_TRUE(sepia.audio);
    // Sepia is recognised by the order red over green over blue rather than by exact values, which
    // would depend on the encoder. A video with too few frames gives a default value here instead
    // of an access past the end.
    const QColor c = testsupport::MeanColour(sepia.frames.value(10), testsupport::FlatRegion());
    EXPECT_GT(c.red(), c.green());
    EXPECT_GT(c.green(), c.blue());
    // The kept file has the extension of the first version, not the avi the row now carries.
    EXPECT_EQ(Kept(item.ItemNo), OriginalFilePath(m_dbPath, item.ItemNo, QStringLiteral(".mpg")));
    EXPECT_EQ(Bytes(Kept(item.ItemNo)), first);
    // The MPEG file has left the album folder, and no work file stays behind.
    EXPECT_EQ(Files(), QStringList{QStringLiteral("walk.avi")});

    // A second overwrite replaces the AVI under its name; the kept version
    // stays the MPEG file.
    const QByteArray sepiaBytes = Bytes(avi);
    out = ApplyVideoCorrectionAndSave(item.ItemNo, 2, 0, SaveAsRequest());
    ASSERT_EQ(out.result, VIDEO_SAVE_DONE) << qPrintable(out.message);
    EXPECT_EQ(out.changes.pictureChanged, QList<qint32>{item.ItemNo});
    row = Row(item.ItemNo);
    EXPECT_EQ(row.Title + u'.' + row.Ext, QStringLiteral("walk.avi"));
    // The second correction starts from the sepia AVI with other settings, so equal bytes would
    // mean that nothing was written.
    EXPECT_NE(Bytes(avi), sepiaBytes);
    EXPECT_EQ(Bytes(Kept(item.ItemNo)), first);
    // Counting the whole folder also catches a second kept file under another extension, which the
    // lookup by item number might not show.
    EXPECT_EQ(QDir(OriginalFolderOf(m_dbPath)).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(Files(), QStringList{QStringLiteral("walk.avi")});
}

TEST_F(VideoCorrectionSaveTest, AnotherItemsAviIsLeftAloneAndTheResultIsNumbered)
{
    const ItemData item = AddVideo(QStringLiteral("clip"));
    // Another item's file of the name the result would take.
    const ItemData other = AddRow(QStringLiteral("clip"), QStringLiteral("avi"));
    ASSERT_TRUE(testsupport::WriteBytes(m_folder + QStringLiteral("clip.avi"), "another item's video"));
    // With the setting off, the overwrite must go through without storing a first version.
    MainFrame().Settings().KankyoEditOriginal = 0;

    const VideoSaveOutcome out = ApplyVideoCorrectionAndSave(item.ItemNo, 0, 2, SaveAsRequest());
    ASSERT_EQ(out.result, VIDEO_SAVE_DONE) << qPrintable(out.message);
    const ItemData row = Row(item.ItemNo);
    // The clash comes only from the change of extension: clip.mpg would become clip.avi, which is
    // taken, so the row's title and the file both move to clipその2.
    EXPECT_EQ(row.Title, QStringLiteral("clipその2"));
    EXPECT_EQ(row.Ext, QStringLiteral("avi"));
    EXPECT_EQ(out.savedPath, m_folder + QStringLiteral("clipその2.avi"));
    EXPECT_TRUE(testsupport::DecodeTestVideo(out.savedPath).ok);
    EXPECT_EQ(Bytes(m_folder + QStringLiteral("clip.avi")), QByteArray("another item's video"));
    EXPECT_EQ(Row(other.ItemNo).Title + u'.' + Row(other.ItemNo).Ext, QStringLiteral("clip.avi"));
    EXPECT_TRUE(Kept(item.ItemNo).isEmpty()) << "no first version asked for";
    // The source clip.mpg is gone although no first version was kept; only the other item's file
    // and the result remain.
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("clip.avi"), QStringLiteral("clipその2.avi")}));
}

TEST_F(VideoCorrectionSaveTest, SaveAsNeedsTwiceTheVideosSizeAndReplacesTheAgreedItem)
{
    const ItemData item = AddVideo(QStringLiteral("trip"));
    const QString mpg = m_folder + QStringLiteral("trip.mpg");
    const QByteArray bytes = Bytes(mpg);
    const qint64 size = bytes.size();
    // An overwrite needs room for the video once, a save-as for it twice.
    EXPECT_EQ(VideoSaveSpaceNeeded(size, false), quint64(size));
    EXPECT_EQ(VideoSaveSpaceNeeded(size, true), quint64(size) * 2);

    testsupport::FakeVolumes volumes;
    // One and a half times the size lies between the two needs: for 1000 bytes, 1500 are free,
    // which would do for an overwrite (1000) but not for a save-as (2000).
    volumes.free = quint64(size) * 3 / 2;
    {
        // The small volume is in force only inside this block, so the save-as further down finds
        // room.
        ScopedSeams seams(SeamSet().set<VolumeProvider>(&volumes));
        const SaveAsRequest request = RegisterAs(item, QStringLiteral("tripのコピー"));
        const VideoSaveOutcome out = ApplyVideoCorrectionAndSave(item.ItemNo, 0, 4, request);
        EXPECT_EQ(out.result, VIDEO_SAVE_NO_SPACE);
        EXPECT_EQ(out.message, QStringLiteral("/ ドライブの空き容量が十分でない為、修整処理を中止します。"));
        // Registration had already added this row, so the refusal has to delete it and also report
        // it in the removed list.
        EXPECT_FALSE(RowExists(request.m_nSaveAsNewItemNo)) << "the new item goes again";
        EXPECT_EQ(out.changes.removed, QList<qint32>{request.m_nSaveAsNewItemNo});
        EXPECT_EQ(Bytes(mpg), bytes);
        EXPECT_EQ(Files(), QStringList{QStringLiteral("trip.mpg")});
    }

    // With room: the copy is an AVI under the new item's name, and the item
    // the user agreed to replace loses its row.
    const ItemData replaced = AddRow(QStringLiteral("grey"), QStringLiteral("mpg"));
    ASSERT_TRUE(testsupport::WriteBytes(m_folder + QStringLiteral("grey.mpg"), "old grey"));
    const SaveAsRequest request = RegisterAs(item, QStringLiteral("grey"));
    // The request carries the number of the item to be replaced into the save, whose outcome then
    // reports its removal.
    ASSERT_EQ(request.m_nSaveAsReplacedItemNo, replaced.ItemNo);
    const VideoSaveOutcome out = ApplyVideoCorrectionAndSave(item.ItemNo, 0, 4, request);
    ASSERT_EQ(out.result, VIDEO_SAVE_DONE) << qPrintable(out.message);
    EXPECT_EQ(out.savedItemNo, request.m_nSaveAsNewItemNo);
    EXPECT_EQ(out.changes.pictureChanged, QList<qint32>{request.m_nSaveAsNewItemNo});
    EXPECT_EQ(out.changes.removed, QList<qint32>{replaced.ItemNo});
    EXPECT_FALSE(RowExists(replaced.ItemNo));
    const ItemData copy = Row(request.m_nSaveAsNewItemNo);
    // The agreed name was checked as grey.mpg, but the row and the file end up as grey.avi.
    EXPECT_EQ(copy.Title + u'.' + copy.Ext, QStringLiteral("grey.avi"));
    EXPECT_TRUE(testsupport::DecodeTestVideo(m_folder + QStringLiteral("grey.avi")).ok);
    // The source item is untouched.
    EXPECT_EQ(Bytes(mpg), bytes);
    EXPECT_EQ(Row(item.ItemNo).Ext, QStringLiteral("mpg"));
    // Keeping a first version is still switched on from SetUp, yet a save-as stores none, since
    // the source is not overwritten.
    EXPECT_TRUE(Kept(item.ItemNo).isEmpty());
}

// All cases run in turn on one item. Each arranges a failure, tries the save, undoes the
// arrangement and then compares the file, the row, the folder and the reported changes with the
// starting state.
TEST_F(VideoCorrectionSaveTest, EveryFailureLeavesTheVideoByteForByte)
{
    const ItemData item = AddVideo(QStringLiteral("day"));
    const QString mpg = m_folder + QStringLiteral("day.mpg");
    const QByteArray bytes = Bytes(mpg);
    StallingFactory stalling;

    // undo must take back everything arrange did, because the following cases use the same
    // database, file and seams.
    struct Case {
        const char* what;
        bool saveAs;
        std::function<void()> arrange;
        std::function<void()> undo;
        int result;
        QString message;
    };
    // The save does not return until it has ended, so the cancel has to come from a timer that
    // fires while the save is processing events.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Looks again at each timeout until a progress dialog is visible with its cancel button.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<CDlgProgressStatus*>(w); dlg && dlg->isVisible())
                if (auto* cancel = dlg->GetDlgItem<QPushButton>(IDCANCEL)) {
                    cancel->click();
                    // One click is enough; stopping here keeps the timer from pressing the button
                    // again.
                    poll.stop();
                }
    });
    // Declared after the stalling factory, so the seam is gone before the factory it points to.
    std::unique_ptr<ScopedSeams> stall;
    const QString failure = QStringLiteral("修整中にエラーが発生しました。");
    const Case cases[] = {
        {"cancelled", false, [&] { poll.start(0); }, [&] { poll.stop(); }, VIDEO_SAVE_CANCELLED, QString()},
        {"cancelled save-as", true, [&] { poll.start(0); }, [&] { poll.stop(); }, VIDEO_SAVE_CANCELLED,
            QString()},
        {"stalled", false,
            [&] { stall = std::make_unique<ScopedSeams>(SeamSet().set<IVideoConverterFactory>(&stalling)); },
            [&] { stall.reset(); }, VIDEO_SAVE_FAILED, failure},
        {"row refused", false,
            [&] {
                // The trigger aborts every update of ItemMST, so the save fails at the point where
                // it changes the row. Reading still works, which the checks need.
                db().Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON ItemMST BEGIN SELECT "
                                            "RAISE(ABORT, 'refused'); END"));
            },
            [&] { db().Execute(QStringLiteral("DROP TRIGGER refuse")); }, VIDEO_SAVE_FAILED, failure},
        {"row refused in save-as", true,
            [&] {
                // Only updates are refused, so the row added by the registration can still be
                // deleted.
                db().Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON ItemMST BEGIN SELECT "
                                            "RAISE(ABORT, 'refused'); END"));
            },
            [&] { db().Execute(QStringLiteral("DROP TRIGGER refuse")); }, VIDEO_SAVE_FAILED, failure},
        {"read-only", false, [&] { ASSERT_TRUE(QFile::setPermissions(mpg, QFile::ReadOwner)); },
            [&] { ASSERT_TRUE(QFile::setPermissions(mpg, QFile::ReadOwner | QFile::WriteOwner)); },
            VIDEO_SAVE_FAILED,
            QStringLiteral(
                "ファイル day.mpg 書き込み禁止になっていますので、修整を行うことができませんでした。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveAsRequest request;
        // Registered before arrange, so that the arranged failure hits the save and not the
        // registration.
        if (c.saveAs)
            request = RegisterAs(item, QStringLiteral("dayのコピー"));
        c.arrange();
        const VideoSaveOutcome out = ApplyVideoCorrectionAndSave(item.ItemNo, 1, 0, request);
        // Undone before the checks, none of which ends the loop early, so each case starts from a
        // restored state.
        c.undo();
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(Bytes(mpg), bytes);
        const ItemData row = Row(item.ItemNo);
        EXPECT_EQ(row.Title + u'.' + row.Ext, QStringLiteral("day.mpg"));
        EXPECT_TRUE(Kept(item.ItemNo).isEmpty());
        EXPECT_EQ(Files(), QStringList{QStringLiteral("day.mpg")});
        EXPECT_TRUE(out.changes.pictureChanged.isEmpty());
        if (c.saveAs) {
            EXPECT_FALSE(RowExists(request.m_nSaveAsNewItemNo));
            // The source must be unchanged, but the new item is reported as removed so that a
            // caller can drop it too.
            EXPECT_EQ(out.changes.removed, QList<qint32>{request.m_nSaveAsNewItemNo});
        } else {
            EXPECT_TRUE(out.changes.removed.isEmpty());
        }
    }
}

} // namespace
