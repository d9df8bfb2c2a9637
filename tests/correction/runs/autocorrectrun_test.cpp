// The automatic correction run over a generated album: what it writes, what it
// passes over, what counts as a failure, the free space that stops it, a
// cancel, the shake and defocus modes on a picture the blur library cannot
// take, and the blur values it uses and resets.
#include "correction/engine/correctionengine.h"
#include "correction/runs/autocorrectrun.h"
#include "platform/imaging/leadex.h"
#include "store/sidefiles/sidefiles.h"
#include "support/camerafaults.h"
#include "support/currentalbumtest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <random>

namespace {

using testsupport::ReadBytes;

class AutoCorrectRunTest : public CurrentAlbumTest
{
protected:
    // A PNG picture with a strong colour cast and a narrow range, so that the
    // level correction changes it; w x h, 24-bit or 8-bit.
    ItemData AddPicture(const QString& title, int w = 120, int h = 90, bool eightBit = false)
    {
        QImage img(w, h, QImage::Format_RGB888);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixelColor(x, y, QColor(90 + (x * 60 / w), 70 + (y * 40 / h), 50 + ((x + y) % 20)));
        if (eightBit)
            img = img.convertToFormat(QImage::Format_Indexed8);
        EXPECT_TRUE(img.save(Path(title), "PNG"));
        return AddRow(title, IT_PICTURE, QStringLiteral("png"));
    }
    ItemData AddRow(const QString& title, int type, const QString& ext)
    {
        ItemData item;
        item.Title = title;
        item.Ext = ext;
        item.ItemType = type;
        item.FolderNo = m_root.FolderNo;
        item.ItemDateTime = COleDateTime(QDateTime::currentDateTime());
        EXPECT_TRUE(db().AddItem(item));
        return item;
    }
    QString Path(const QString& title, const QString& ext = QStringLiteral("png")) const
    {
        return m_albumDir + u'/' + title + u'.' + ext;
    }
    // The picture the run is to write: the file's picture with the levels
    // corrected.
    static QImage Corrected(const QByteArray& file)
    {
        CLeadEx c;
        EXPECT_EQ(c.SetImage(QImage::fromData(file).convertToFormat(QImage::Format_RGB888)), 0);
        AutoCorrectLevels(&c);
        return c.ToImage().convertToFormat(QImage::Format_RGB888);
    }
    static QImage Read(const QString& path) { return QImage(path).convertToFormat(QImage::Format_RGB888); }
    static ItemData Row(qint32 no)
    {
        ItemData item;
        item.ItemNo = no;
        EXPECT_TRUE(db().GetItem(item));
        return item;
    }
};

// Cancels at the first look.
struct CancellingProgress : IProgress {
    QStringList lines;
    std::vector<int> positions;
    void SetRange(int, int) override { }
    void SetPos(int pos) override { positions.push_back(pos); }
    void SetText(const QString& text) override { lines << text; }
    int CheckCancel() override { return 1; }
    void SetWindowText(const QString&) override { }
};

TEST_F(AutoCorrectRunTest, ColourModeWritesThePicturesPassesOverTheRestAndCountsReadOnlyAsFailure)
{
    const ItemData video = AddRow(QStringLiteral("clip"), IT_VIDEO, QStringLiteral("avi"));
    ASSERT_TRUE(testsupport::WriteBytes(Path(QStringLiteral("clip"), QStringLiteral("avi")), "RIFF...."));
    const ItemData a = AddPicture(QStringLiteral("a"));
    const ItemData locked = AddPicture(QStringLiteral("locked"));
    const ItemData b = AddPicture(QStringLiteral("b"), 100, 80);
    ASSERT_TRUE(QFile::setPermissions(Path(QStringLiteral("locked")), QFile::ReadOwner | QFile::ReadUser));
    const QByteArray aBytes = ReadBytes(Path(QStringLiteral("a")));
    const QByteArray lockedBytes = ReadBytes(Path(QStringLiteral("locked")));
    const QByteArray bBytes = ReadBytes(Path(QStringLiteral("b")));
    testsupport::MessageRecorder boxes;

    struct Case {
        const char* what;
        std::vector<ItemData> items;
        bool written;
        bool failed;
        size_t saved;
    };
    // A video and two pictures; then the read-only picture alone.
    const Case cases[] = {{"video and pictures", {video, a, b}, true, false, 2},
        {"read-only only", {locked}, false, true, 0}, {"read-only among", {locked, a}, true, true, 1}};
    for (const Case& c : cases) {
        const AutoCorrectOutcome out = AutoCorrectItems(c.items, 0, nullptr);
        EXPECT_EQ(out.written, c.written) << c.what;
        EXPECT_EQ(out.failed, c.failed) << c.what;
        EXPECT_EQ(out.saved.size(), c.saved) << c.what;
        EXPECT_FALSE(out.cancelled);
    }
    EXPECT_EQ(boxes.count(), 0u); // the run's caller tells the failures
    EXPECT_EQ(Read(Path(QStringLiteral("b"))), Corrected(bBytes));
    EXPECT_NE(
        Read(Path(QStringLiteral("b"))), QImage::fromData(bBytes).convertToFormat(QImage::Format_RGB888));
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("locked"))), lockedBytes);
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("clip"), QStringLiteral("avi"))), QByteArray("RIFF...."));
    // The first version is kept once: the second run over a left it alone.
    EXPECT_EQ(ReadBytes(OriginalFilePath(m_dbPath, a.ItemNo, QStringLiteral(".png"))), aBytes);
    EXPECT_EQ(Row(a.ItemNo).TebureLen, -1.0f);
}

TEST_F(AutoCorrectRunTest, TooLittleRoomStopsAtThatPictureAndCancelStopsAfterThePictureInHand)
{
    const ItemData small = AddPicture(QStringLiteral("small"), 40, 30);
    const ItemData big = AddPicture(QStringLiteral("big"), 400, 300);
    const ItemData last = AddPicture(QStringLiteral("last"), 40, 30);
    const QByteArray smallBytes = ReadBytes(Path(QStringLiteral("small")));
    const QByteArray bigBytes = ReadBytes(Path(QStringLiteral("big")));
    const QByteArray lastBytes = ReadBytes(Path(QStringLiteral("last")));
    {
        testsupport::FakeVolumes volumes;
        ScopedSeams seams(SeamSet().set<VolumeProvider>(&volumes));
        volumes.free = quint64(bigBytes.size()) - 1;
        testsupport::MessageRecorder boxes;
        const AutoCorrectOutcome out = AutoCorrectItems({small, big, last}, 0, nullptr);
        EXPECT_TRUE(out.written);
        EXPECT_TRUE(out.failed);
        EXPECT_EQ(out.saved, std::vector<quint32>{quint32(small.ItemNo)});
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_TRUE(boxes.lastText().endsWith(
            QStringLiteral(" ドライブの空き容量が十分でない為、自動修整処理を中止します。")));
        EXPECT_NE(ReadBytes(Path(QStringLiteral("small"))), smallBytes);
        EXPECT_EQ(ReadBytes(Path(QStringLiteral("big"))), bigBytes);
        EXPECT_EQ(ReadBytes(Path(QStringLiteral("last"))), lastBytes);
    }
    CancellingProgress progress;
    const AutoCorrectOutcome out = AutoCorrectItems({big, last}, 0, &progress);
    EXPECT_TRUE(out.cancelled);
    EXPECT_EQ(out.saved, std::vector<quint32>{quint32(big.ItemNo)});
    EXPECT_EQ(progress.lines, QStringList{QStringLiteral("big.png を自動修整しています。")});
    EXPECT_EQ(progress.positions, std::vector<int>{50});
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("last"))), lastBytes);
}

// A dialog's cancel as the user gives it: pressed once, a while after the run
// started, seen by the next look (which lets waiting events through).
struct PressedLater : IProgress {
    explicit PressedLater(int afterMs)
    {
        QTimer::singleShot(afterMs, &timerOwner, [this] { pressed = true; });
    }
    void SetRange(int, int) override { }
    void SetPos(int) override { }
    void SetText(const QString&) override { }
    int CheckCancel() override
    {
        QCoreApplication::processEvents();
        if (!pressed)
            return 0;
        const bool answer = !taken;
        taken = true;
        return answer ? 1 : 0;
    }
    void SetWindowText(const QString&) override { }
    QObject timerOwner;
    bool pressed = false, taken = false;
};

TEST_F(AutoCorrectRunTest, CancelActsInsideABigPictureAndLeavesItsFileAsItWas)
{
    // A 12 megapixel camera picture of noise and shapes: its shake and defocus
    // correction takes seconds.
    QImage img(4000, 3000, QImage::Format_RGB888);
    std::mt19937 rng(5);
    for (int y = 0; y < img.height(); ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < 3 * img.width(); ++x)
            line[x] = uchar(60 + (x / 3 * 7 + y * 3) % 120 + int(rng() % 40));
    }
    ASSERT_TRUE(img.save(Path(QStringLiteral("big"), QStringLiteral("jpg")), "JPEG", 90));
    ItemData big = AddRow(QStringLiteral("big"), IT_PICTURE, QStringLiteral("jpg"));
    const QByteArray before = QCryptographicHash::hash(
        ReadBytes(Path(QStringLiteral("big"), QStringLiteral("jpg"))), QCryptographicHash::Sha256);
    testsupport::MessageRecorder boxes;

    struct Case {
        const char* what;
        int mode;
        float shake, angle, defocus; // stored measures; -1 unanalysed
        int cancelAfterMs;
    };
    const Case cases[] = {
        {"correction of stored measures", 1, 12.0f, 30.0f, 2.0f, 300},
        {"analysis, then levels", 2, -1.0f, -1.0f, -1.0f, 0},
    };
    for (const Case& c : cases) {
        big.TebureLen = c.shake;
        big.TebureAngle = c.angle;
        big.PinbokeRadius = c.defocus;
        ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_BLUR, big));
        PressedLater progress(c.cancelAfterMs);
        const AutoCorrectOutcome out = AutoCorrectItems({big}, c.mode, &progress);
        EXPECT_TRUE(out.cancelled) << c.what;
        EXPECT_FALSE(out.written) << c.what;
        EXPECT_FALSE(out.failed) << c.what << ": a cancel is no failure";
        EXPECT_TRUE(out.saved.empty()) << c.what;
        EXPECT_TRUE(progress.taken) << c.what;
        EXPECT_EQ(QCryptographicHash::hash(ReadBytes(Path(QStringLiteral("big"), QStringLiteral("jpg"))),
                      QCryptographicHash::Sha256),
            before)
            << c.what;
        const ItemData row = Row(big.ItemNo);
        EXPECT_EQ(row.TebureLen, c.shake) << c.what << ": measures neither reset nor stored";
        EXPECT_EQ(row.PinbokeRadius, c.defocus) << c.what;
    }
    EXPECT_EQ(boxes.count(), 0u) << qPrintable(boxes.lastText());
    EXPECT_FALSE(QFile::exists(OriginalFilePath(m_dbPath, big.ItemNo, QStringLiteral(".jpg"))))
        << "no first version kept for a picture left as it was";
}

TEST_F(AutoCorrectRunTest, ShakeModesOnAnEightBitPictureAndStoredMeasures)
{
    const ItemData grey = AddPicture(QStringLiteral("grey"), 120, 90, true);
    const QByteArray greyBytes = ReadBytes(Path(QStringLiteral("grey")));
    testsupport::MessageRecorder boxes;
    // Mode 1: the engine tells why it cannot, and the picture is a failure.
    AutoCorrectOutcome out = AutoCorrectItems({grey}, 1, nullptr);
    EXPECT_FALSE(out.written);
    EXPECT_TRUE(out.failed);
    EXPECT_GE(boxes.count(), 1u);
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("grey"))), greyBytes);
    // Mode 2: silently without the blur step, the colour still corrected.
    boxes.clear();
    out = AutoCorrectItems({grey}, 2, nullptr);
    EXPECT_TRUE(out.written);
    EXPECT_FALSE(out.failed);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_NE(ReadBytes(Path(QStringLiteral("grey"))), greyBytes);

    // Stored measures of neither shake nor defocus are taken as they are: mode
    // 1 writes the picture back as it was and resets them.
    ItemData sharp = AddPicture(QStringLiteral("sharp"));
    sharp.TebureLen = sharp.TebureAngle = sharp.PinbokeRadius = 0.0f;
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_BLUR, sharp));
    const QImage before = Read(Path(QStringLiteral("sharp")));
    out = AutoCorrectItems({sharp}, 1, nullptr);
    EXPECT_TRUE(out.written);
    EXPECT_FALSE(out.failed);
    EXPECT_EQ(Read(Path(QStringLiteral("sharp"))), before);
    const ItemData after = Row(sharp.ItemNo);
    EXPECT_EQ(after.TebureLen, -1.0f);
    EXPECT_EQ(after.TebureAngle, -1.0f);
    EXPECT_EQ(after.PinbokeRadius, -1.0f);
}

// The run of the navigator's "自動で画像を修整する" (colour) and of the おまかせ
// correction (shake and defocus, then colour) over photographs white-balanced
// for the wrong light, one of them also shaken: every written file lies closer
// to the untouched photograph, and no channel is pushed past it.
TEST_F(AutoCorrectRunTest, CastPhotographsComeCloserToTheUntouchedOnes)
{
    using namespace camerafaults;
    struct Case {
        const char* photo;
        const char* cast;
        double gain[3];
        int mode;
        bool shaken;
    };
    const Case cases[] = {{"chelsea.png", "orange", {1.35, 1.0, 0.65}, 0, false},
        {"astronaut.png", "magenta", {1.2, 0.85, 1.15}, 0, false},
        {"rocket.jpg", "blue", {0.75, 0.95, 1.3}, 0, false},
        {"coffee.png", "orange", {1.35, 1.0, 0.65}, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photo << " " << c.cast << " mode " << c.mode);
        const QImage untouched = camerafaults::Photo(c.photo);
        ASSERT_FALSE(untouched.isNull());
        QImage faulty = LightGain(untouched, c.gain[0], c.gain[1], c.gain[2]);
        if (c.shaken)
            faulty = Shake(faulty, 9.0, 30.0, Light::Linear);
        const QString title = QString::fromLatin1(c.photo).section(u'.', 0, 0) + QString::number(c.mode);
        ItemData item = AddRow(title, IT_PICTURE, QStringLiteral("png"));
        ASSERT_TRUE(faulty.save(Path(title), "PNG"));
        if (c.shaken) {
            item.TebureLen = 9.0f;
            item.TebureAngle = 30.0f;
            item.PinbokeRadius = 0.0f;
            ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_BLUR, item));
        }
        const AutoCorrectOutcome out = AutoCorrectItems({item}, c.mode, nullptr);
        ASSERT_TRUE(out.written);
        EXPECT_FALSE(out.failed);
        const Means u = MeansOf(untouched), before = MeansOf(faulty), after = MeansOf(Read(Path(title)));
        EXPECT_LT(MeanError(after, u), MeanError(before, u));
        for (int ch = 0; ch < 3; ++ch) {
            if (before[ch] > u[ch] + 0.5) {
                EXPECT_GE(after[ch], u[ch] - 5) << "channel " << ch;
            }
            if (before[ch] < u[ch] - 0.5) {
                EXPECT_LE(after[ch], u[ch] + 5) << "channel " << ch;
            }
        }
        RecordProperty(std::string(c.photo) + " " + c.cast + " mode " + std::to_string(c.mode),
            std::to_string(u[0]) + " " + std::to_string(u[1]) + " " + std::to_string(u[2]) + " cast "
                + std::to_string(before[0]) + " " + std::to_string(before[1]) + " "
                + std::to_string(before[2]) + " written " + std::to_string(after[0]) + " "
                + std::to_string(after[1]) + " " + std::to_string(after[2]));
    }
}

} // namespace
