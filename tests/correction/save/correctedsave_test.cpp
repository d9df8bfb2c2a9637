// Saving corrected pictures as operations of a generated album: overwrite with
// the first version kept once, save-as over another item, the EXIF data of the
// new file, the blur values and feature file, and the failures.
#include "correction/save/correctedsave.h"
#include "correction/save/saveasname.h"
#include "platform/imaging/leadex.h"
#include "store/sidefiles/sidefiles.h"
#include "support/currentalbumtest.h"
#include "support/exif_fixture.h"
#include "support/platformfakes.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <csignal>
#include <sys/resource.h>

namespace {

// Checks saving a corrected picture in a generated album, looking at the returned outcome, the
// bytes on disk and the item row read afresh. A test adds an item, loads and darkens its picture
// with LoadCorrected and passes it to SaveCorrectedPicture. An empty SaveAsRequest means
// overwrite. A save-as must first be classified and registered, which inserts the new row and puts
// its number in the request that the save then uses. The tests share the KankyoEditOriginal
// setting, which they put back to 1 after switching it off.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so comparing with earlier bytes also fails when
    // the file has gone.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file's content. It creates no folders, so callers make the side file folders with
// mkpath first.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Gives the tag's value, an empty string when the tag is absent, and "error" when Exiv2 throws
// while opening or reading, so a failed comparison tells a lost tag from an unreadable file.
std::string ExifString(const QString& path, const char* key)
{
    try {
        auto img = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        img->readMetadata();
        const auto it = img->exifData().findKey(Exiv2::ExifKey(key));
        return it == img->exifData().end() ? std::string() : it->toString();
    } catch (const std::exception&) {
        return "error";
    }
}

class CorrectedSaveTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        // Read after the base class has set up the album. The trailing slash lets tests append a
        // file name directly.
        m_folder = m_albumDir + u'/';
    }

    // An item of the album's root folder whose file is a JPEG with EXIF data
    // (make "Tavrenco" unless given otherwise).
    ItemData AddJpeg(const QString& title, const std::string& make = "Tavrenco", int w = 120, int h = 80)
    {
        exiftest::ExifFields fields;
        // Only the make is set here; the model "TX-1" that the overwrite test looks for comes with
        // the fixture's own fields.
        fields.extra.push_back({"Exif.Image.Make", make});
        EXPECT_TRUE(exiftest::MakeJpeg(m_folder + title + QStringLiteral(".jpg"), w, h, fields));
        return AddRow(title, QStringLiteral("jpg"));
    }

    // Adds the row only and writes no file. Tests use that to make a row whose file is missing, or
    // to pair the row with a picture they wrote themselves.
    ItemData AddRow(const QString& title, const QString& ext)
    {
        ItemData item;
        item.Title = title;
        item.Ext = ext;
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root.FolderNo;
        item.ItemDateTime = COleDateTime(QDateTime::currentDateTime());
        EXPECT_TRUE(db().AddItem(item)) << qPrintable(db().m_strError);
        // Blur values that differ from the -1 a successful save leaves, so both a reset and a
        // missing reset show. They are stored by a separate update, after AddItem.
        item.TebureLen = 2.5f;
        item.TebureAngle = 30.0f;
        item.PinbokeRadius = 1.5f;
        EXPECT_TRUE(db().UpdateItem(CdbDatabase::UPD_BLUR, item));
        return item;
    }

    // The picture corrected: loaded from the item's file and made darker.
    void LoadCorrected(CLeadEx& picture, const ItemData& item)
    {
        ASSERT_EQ(picture.LoadImageGuarded(m_folder + item.Title + u'.' + item.Ext, 0, 1, 1, 1), 0);
        // The darkening makes the saved bytes differ from the file's. A failed ASSERT here ends
        // only this helper, not the test that called it.
        ASSERT_EQ(picture.Brightness(-300), 0);
    }

    bool RowExists(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        // The number and title are checked too, so a lookup that returns true without filling the
        // item does not count as a row.
        return db().GetItem(item) && item.ItemNo == itemNo && !item.Title.isEmpty();
    }

    ItemData Row(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(item));
        return item;
    }

    // Gives an empty path when no first version is kept for the item.
    QString KeptFirstVersion(qint32 itemNo)
    {
        QString path;
        return FindOriginalFileIn(m_dbPath, itemNo, &path) ? path : QString();
    }

    // A save-as of item under name, as the dialog does it after the user agreed.
    SaveAsRegistration RegisterAs(const ItemData& item, const QString& name)
    {
        // The target is classified just before registering, because the registration acts on what
        // already holds the name. The item's own extension is kept.
        const SaveAsTargetCheck target = ClassifySaveAsTarget(item, m_folder, name, item.Ext);
        return RegisterSaveAsCopy(item, name, item.Ext, target);
    }

    QString m_folder;
};

TEST_F(CorrectedSaveTest, OverwriteKeepsTheFirstVersionOnceAndResetsTheSideData)
{
    const ItemData item = AddJpeg(QStringLiteral("photo"));
    const QString file = m_folder + QStringLiteral("photo.jpg");
    const QByteArray first = Bytes(file);
    const QString feature = FeatureFilePath(m_dbPath, item.ItemNo);
    ASSERT_TRUE(QDir().mkpath(FeatureFolderOf(m_dbPath)));
    ASSERT_TRUE(WriteBytes(feature, "features"));

    // Round 0 creates the kept version. Round 1 loads the file already darkened by round 0, and
    // the kept version must still equal the bytes read before the loop; a copy renewed at each
    // save would fail there.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CLeadEx picture;
        LoadCorrected(picture, item);
        const SaveOutcome out
            = SaveCorrectedPicture(&picture, item.ItemNo, SaveAsRequest(), CorrectionWording::Retouch());
        ASSERT_EQ(out.result, SAVE_DONE) << qPrintable(out.message);
        EXPECT_TRUE(out.message.isEmpty());
        EXPECT_EQ(out.savedItemNo, item.ItemNo);
        // An overwrite reports its item as changed only; the inserted and removed lists stay empty
        // because no row comes or goes.
        EXPECT_EQ(out.changes.pictureChanged, QList<qint32>{item.ItemNo});
        EXPECT_TRUE(out.changes.inserted.empty());
        EXPECT_TRUE(out.changes.removed.isEmpty());
        // The kept version is the picture as it was before the first save.
        EXPECT_EQ(Bytes(KeptFirstVersion(item.ItemNo)), first);
        EXPECT_NE(Bytes(file), first);
    }
    EXPECT_FALSE(QFileInfo::exists(feature));
    // Read again from the database, since the local item still holds 2.5, 30 and 1.5.
    const ItemData row = Row(item.ItemNo);
    EXPECT_EQ(row.TebureLen, -1.0f);
    EXPECT_EQ(row.TebureAngle, -1.0f);
    EXPECT_EQ(row.PinbokeRadius, -1.0f);
    // The saved file keeps its camera data.
    EXPECT_EQ(ExifString(file, "Exif.Image.Model"), "TX-1");
}

TEST_F(CorrectedSaveTest, WithoutThePreferenceNoFirstVersionIsKept)
{
    MainFrame().Settings().KankyoEditOriginal = 0;
    const ItemData item = AddJpeg(QStringLiteral("plain"));
    CLeadEx picture;
    LoadCorrected(picture, item);
    const SaveOutcome out
        = SaveCorrectedPicture(&picture, item.ItemNo, SaveAsRequest(), CorrectionWording::Retouch());
    // Put back before the first ASSERT on the outcome, so that a failure there cannot leave the
    // setting off for later tests.
    MainFrame().Settings().KankyoEditOriginal = 1;
    ASSERT_EQ(out.result, SAVE_DONE);
    EXPECT_TRUE(KeptFirstVersion(item.ItemNo).isEmpty());
}

TEST_F(CorrectedSaveTest, TheProposedNameIsTheFirstFreeCopy)
{
    EXPECT_EQ(
        ProposeCopyName(m_folder, QStringLiteral("T"), QStringLiteral("jpg")), QStringLiteral("Tのコピー"));
    // With the plain copy name and その2 both taken, the next proposal is その3; the numbering starts
    // at 2.
    ASSERT_TRUE(WriteBytes(m_folder + QStringLiteral("Tのコピー.jpg"), "x"));
    ASSERT_TRUE(WriteBytes(m_folder + QStringLiteral("Tのコピーその2.jpg"), "x"));
    EXPECT_EQ(ProposeCopyName(m_folder, QStringLiteral("T"), QStringLiteral("jpg")),
        QStringLiteral("Tのコピーその3"));
    // A folder of the name takes it too; another extension does not.
    ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("Tのコピーその3.jpg")));
    EXPECT_EQ(ProposeCopyName(m_folder, QStringLiteral("T"), QStringLiteral("jpg")),
        QStringLiteral("Tのコピーその4"));
    // The names taken so far all end in .jpg, so for png the plain copy name is still free.
    EXPECT_EQ(
        ProposeCopyName(m_folder, QStringLiteral("T"), QStringLiteral("png")), QStringLiteral("Tのコピー"));
}

TEST_F(CorrectedSaveTest, NameChecks)
{
    EXPECT_EQ(CheckSaveAsNameChars(QString()), QStringLiteral("ファイル名を入力してください。"));
    // Each name holds one forbidden character, so every one of the nine must be refused by itself,
    // with the same message.
    for (const char* bad : {"a\"b", "a\\b", "a/b", "a:b", "a<b", "a>b", "a*b", "a?b", "a|b"})
        EXPECT_EQ(CheckSaveAsNameChars(QString::fromUtf8(bad)),
            QStringLiteral("\"\\/:<>*?|の文字はファイル名には使用できません。"))
            << bad;
    EXPECT_TRUE(CheckSaveAsNameChars(QStringLiteral("写真")).isEmpty());
    bool tooLong = false;
    // 300 characters, or 900 bytes in UTF-8, are well past the usual limit of 255 for a file name.
    EXPECT_EQ(CheckSaveAsNameRules(QString(300, u'あ'), QStringLiteral("jpg"), &tooLong),
        QStringLiteral("ファイル名が長すぎます。別な名前を付けてください。"));
    EXPECT_TRUE(tooLong);
    // The flag is still true from the call before, so this also checks that a good name clears it.
    EXPECT_TRUE(CheckSaveAsNameRules(QStringLiteral("写真"), QStringLiteral("jpg"), &tooLong).isEmpty());
    EXPECT_FALSE(tooLong);
}

TEST_F(CorrectedSaveTest, SaveAsOverAnotherItemLeavesOneRowAndTheSourcesCameraData)
{
    const ItemData source = AddJpeg(QStringLiteral("beach"));
    // A different make and a smaller size, so that the make and the width of 120 found later prove
    // whose picture was written over night.jpg.
    const ItemData other = AddJpeg(QStringLiteral("night"), "Othermaker", 60, 40);
    // The source's EXIF side file goes with the new item.
    const QString sourceXml = ExifSideFilePath(m_dbPath, source.ItemNo);
    ASSERT_TRUE(QDir().mkpath(ExifFolderOf(m_dbPath)));
    ASSERT_TRUE(WriteBytes(sourceXml, "<exif/>"));

    const SaveAsTargetCheck target = ClassifySaveAsTarget(source, m_folder, QStringLiteral("night"), "jpg");
    ASSERT_EQ(target.kind, SaveAsTarget::OtherItem);
    EXPECT_EQ(target.itemNo, other.ItemNo);
    const SaveAsRegistration reg = RegisterSaveAsCopy(source, QStringLiteral("night"), "jpg", target);
    ASSERT_TRUE(reg.ok);
    const qint32 newNo = reg.request.m_nSaveAsNewItemNo;
    EXPECT_EQ(reg.request.m_bSaveAsNew, 1);
    // The registration only names the item to be replaced; the save reports it as removed. A stale
    // item is different: its row goes at registration.
    EXPECT_EQ(reg.request.m_nSaveAsReplacedItemNo, other.ItemNo);
    ASSERT_EQ(reg.changes.inserted.size(), 1u);
    EXPECT_EQ(reg.changes.inserted.front().ItemNo, newNo);

    CLeadEx picture;
    LoadCorrected(picture, source);
    const QByteArray sourceBytes = Bytes(m_folder + QStringLiteral("beach.jpg"));
    const SaveOutcome out
        = SaveCorrectedPicture(&picture, source.ItemNo, reg.request, CorrectionWording::Retouch());
    ASSERT_EQ(out.result, SAVE_DONE) << qPrintable(out.message);
    EXPECT_EQ(out.savedItemNo, newNo);
    ASSERT_EQ(out.changes.inserted.size(), 1u);
    EXPECT_EQ(out.changes.inserted.front().ItemNo, newNo);
    // The replaced item is listed as removed and the source is not listed as changed, since the
    // save-as leaves the source's file alone.
    EXPECT_EQ(out.changes.removed, QList<qint32>{other.ItemNo});
    EXPECT_TRUE(out.changes.pictureChanged.isEmpty());

    // One row names the file, the new one.
    EXPECT_FALSE(RowExists(other.ItemNo));
    bool found = false;
    int no = 0;
    // The lookup by folder, name and extension must now lead to the new number and not to the
    // replaced item's.
    ASSERT_TRUE(
        db().FindItemByName(m_root.FolderNo, QStringLiteral("night"), QStringLiteral("jpg"), found, no));
    EXPECT_TRUE(found);
    EXPECT_EQ(no, newNo);
    // The picture is the source's, with the source's camera data.
    const QString written = m_folder + QStringLiteral("night.jpg");
    EXPECT_EQ(ExifString(written, "Exif.Image.Make"), "Tavrenco");
    // Only the file's header data is needed here: 120 is the source's width, 60 was the replaced
    // picture's.
    CLead info;
    ASSERT_EQ(info.Info().ReadFileInfo(written, 0, 0), 0);
    EXPECT_EQ(info.Info().InfoWidth(), 120);
    EXPECT_TRUE(QFileInfo::exists(ExifSideFilePath(m_dbPath, newNo)));
    // The source stays as it was, and no first version is kept for either.
    EXPECT_EQ(Bytes(m_folder + QStringLiteral("beach.jpg")), sourceBytes);
    EXPECT_TRUE(KeptFirstVersion(source.ItemNo).isEmpty());
    EXPECT_TRUE(KeptFirstVersion(newNo).isEmpty());
    // The new row starts unanalysed, although the source's row holds 2.5.
    EXPECT_EQ(Row(newNo).TebureLen, -1.0f);
}

TEST_F(CorrectedSaveTest, SaveAsTargetsAreTold)
{
    const ItemData item = AddJpeg(QStringLiteral("a"));
    ASSERT_TRUE(WriteBytes(m_folder + QStringLiteral("loose.jpg"), "x"));
    ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("dir.jpg")));
    // A row without a file, which makes it a stale item; loose.jpg is the reverse, a file without
    // a row.
    const ItemData stale = AddRow(QStringLiteral("gone"), QStringLiteral("jpg"));
    struct Case {
        const char* name;
        SaveAsTarget kind;
    };
    // The names are given without extension and checked with "jpg", so "dir" meets the folder
    // dir.jpg. The kinds are compared as int so that a failure prints plain numbers.
    for (const Case c : {Case{"a", SaveAsTarget::Self}, Case{"loose", SaveAsTarget::FileOnly},
             Case{"dir", SaveAsTarget::Folder}, Case{"gone", SaveAsTarget::StaleItem},
             Case{"new", SaveAsTarget::Free}})
        EXPECT_EQ(
            int(ClassifySaveAsTarget(item, m_folder, QString::fromUtf8(c.name), "jpg").kind), int(c.kind))
            << c.name;

    // Registering over the stale item takes its row away.
    const SaveAsRegistration reg = RegisterAs(item, QStringLiteral("gone"));
    ASSERT_TRUE(reg.ok);
    EXPECT_EQ(reg.changes.removed, QList<qint32>{stale.ItemNo});
    EXPECT_FALSE(RowExists(stale.ItemNo));
    // Zero, because the stale row is already gone and the save has no item left to replace.
    EXPECT_EQ(reg.request.m_nSaveAsReplacedItemNo, 0);
}

TEST_F(CorrectedSaveTest, AFailedWriteLeavesTheFileAndNoNewRow)
{
    // A noisy picture whose JPEG is larger than the album database, so that a
    // file-size limit stops the picture's write and nothing else.
    const QString path = m_folder + QStringLiteral("big.jpg");
    {
        QImage noisy(1600, 1200, QImage::Format_RGB32);
        quint32 v = 12345;
        for (int y = 0; y < noisy.height(); ++y)
            for (int x = 0; x < noisy.width(); ++x) {
                // A linear congruential generator with a fixed start, so each run makes the same
                // picture. The unsigned product wraps at 32 bits by design, and the shift by 8
                // drops the weak low bits and leaves 24 bits of colour.
                v = v * 1103515245u + 12345u;
                noisy.setPixel(x, y, v >> 8);
            }
        ASSERT_TRUE(noisy.save(path, "JPEG", 95));
    }
    const ItemData item = AddRow(QStringLiteral("big"), QStringLiteral("jpg"));
    const QByteArray before = Bytes(path);
    // Without a first version to keep, no second large file is written that could meet the size
    // limit before the picture does.
    MainFrame().Settings().KankyoEditOriginal = 0;

    // The overwrite comes first. As it must leave big.jpg unchanged, the save-as pass starts from
    // the same file.
    for (const bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs);
        SaveAsRequest request;
        qint32 newNo = 0;
        if (saveAs) {
            const SaveAsRegistration reg = RegisterAs(item, QStringLiteral("bigのコピー"));
            ASSERT_TRUE(reg.ok);
            request = reg.request;
            newNo = request.m_nSaveAsNewItemNo;
        }
        CLeadEx picture;
        LoadCorrected(picture, item);
        // The limit lies 256 KiB above the larger of the database size and 1 MiB, leaving the
        // database room to grow. With a database of 600 KB it is 1048576 + 262144 = 1310720 bytes.
        const qint64 limit = std::max<qint64>(QFileInfo(m_dbPath).size(), 1 << 20) + 256 * 1024;
        // The test proves something only if the picture is larger than the limit; otherwise the
        // write would succeed.
        ASSERT_LT(limit, before.size());
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write fail with an error that the save can handle.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = saved;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without privileges.
        tight.rlim_cur = rlim_t(limit);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
        const SaveOutcome out
            = SaveCorrectedPicture(&picture, item.ItemNo, request, CorrectionWording::Effects());
        // The limit is lifted before the signal handler returns; in the other order a write in
        // between could end the process. Both happen before the checks, so the limit covers the
        // save alone.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_EQ(out.result, SAVE_FAILED);
        EXPECT_EQ(out.message, QStringLiteral("この画像は特殊効果を行うことができませんでした。"));
        EXPECT_EQ(Bytes(path), before);
        EXPECT_TRUE(out.changes.pictureChanged.isEmpty());
        if (saveAs) {
            EXPECT_FALSE(RowExists(newNo));
            // The row inserted by the registration is taken back by the failed save and reported
            // as removed, so a caller that already shows it can drop it.
            EXPECT_EQ(out.changes.removed, QList<qint32>{newNo});
            EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("bigのコピー.jpg")));
        }
        // Nothing was written, so the stored blur values still describe the file and must not be
        // reset.
        EXPECT_EQ(Row(item.ItemNo).TebureLen, 2.5f);
    }
    MainFrame().Settings().KankyoEditOriginal = 1;
}

TEST_F(CorrectedSaveTest, AFullDiskStopsWithResultTwoAndSaveAsNeedsTwiceTheSize)
{
    const ItemData item = AddJpeg(QStringLiteral("full"));
    const QString path = m_folder + QStringLiteral("full.jpg");
    const QByteArray before = Bytes(path);
    testsupport::FakeVolumes volumes;
    ScopedSeams seams(SeamSet().set<VolumeProvider>(&volumes));
    // Room for one copy of the file, not for two.
    volumes.free = quint64(before.size()) + quint64(before.size()) / 2;

    const SaveAsRegistration reg = RegisterAs(item, QStringLiteral("fullのコピー"));
    // Registering succeeds despite the lack of room; the space is checked by the save, which then
    // removes the new row again.
    ASSERT_TRUE(reg.ok);
    CLeadEx picture;
    LoadCorrected(picture, item);
    const SaveOutcome asNew
        = SaveCorrectedPicture(&picture, item.ItemNo, reg.request, CorrectionWording::Manual());
    EXPECT_EQ(asNew.result, SAVE_NO_SPACE);
    EXPECT_EQ(
        asNew.message, QStringLiteral("/ ドライブの空き容量が十分でない為、手動修整処理を中止します。"));
    EXPECT_FALSE(RowExists(reg.request.m_nSaveAsNewItemNo));
    EXPECT_EQ(Bytes(path), before);

    // An overwrite that keeps no first version needs one copy's room.
    MainFrame().Settings().KankyoEditOriginal = 0;
    // The same picture object is used again, as the refused save has left it usable.
    const SaveOutcome over
        = SaveCorrectedPicture(&picture, item.ItemNo, SaveAsRequest(), CorrectionWording::Manual());
    MainFrame().Settings().KankyoEditOriginal = 1;
    EXPECT_EQ(over.result, SAVE_DONE);

    // Half of the first file's size is too little even for an overwrite.
    volumes.free = quint64(before.size()) / 2;
    const SaveOutcome none
        = SaveCorrectedPicture(&picture, item.ItemNo, SaveAsRequest(), CorrectionWording::Manual());
    EXPECT_EQ(none.result, SAVE_NO_SPACE);
}

TEST_F(CorrectedSaveTest, KeepingTheFirstVersionNeedsRoomForItToo)
{
    // A smooth picture stored small; its correction (grain added) is written
    // several times larger.
    const QString path = m_folder + QStringLiteral("grain.jpg");
    {
        QImage smooth(800, 600, QImage::Format_RGB32);
        // Red runs across and green down, each from 0 to 255: x = 400 gives 400 * 255 / 799 = 127.
        // Such a smooth ramp compresses to a small JPEG.
        for (int y = 0; y < smooth.height(); ++y)
            for (int x = 0; x < smooth.width(); ++x)
                smooth.setPixel(x, y, qRgb(x * 255 / 799, y * 255 / 599, 128));
        ASSERT_TRUE(smooth.save(path, "JPEG", 60));
    }
    const ItemData item = AddRow(QStringLiteral("grain"), QStringLiteral("jpg"));
    const QByteArray before = Bytes(path);
    // Loads the file and adds grain to it. The generator starts at the same value on each call, so
    // the result can be repeated.
    auto corrected = [&](CLeadEx& picture) {
        ASSERT_EQ(picture.LoadImageGuarded(path, 0, 1, 1, 1), 0);
        QImage noisy = picture.ToImage().convertToFormat(QImage::Format_RGB32);
        quint32 v = 99;
        for (int y = 0; y < noisy.height(); ++y)
            for (int x = 0; x < noisy.width(); ++x) {
                v = v * 1103515245u + 12345u;
                const QRgb c = noisy.pixel(x, y);
                // The top five bits give 0 to 31, so d runs from -16 to 15. Green moves against
                // red and blue, which puts the grain into the colour as well. The clamp keeps a
                // red of 250 + 15 at 255 instead of spilling into the neighbouring channel.
                const int d = int(v >> 27) - 16;
                noisy.setPixel(x, y,
                    qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) - d, 0, 255),
                        std::clamp(qBlue(c) + d, 0, 255)));
            }
        ASSERT_EQ(picture.SetImage(noisy), 0);
    };

    // Free space between one and two copies of the file, first versions kept:
    // the drive's message, and neither the file nor a first version changes.
    {
        testsupport::FakeVolumes volumes;
        ScopedSeams seams(SeamSet().set<VolumeProvider>(&volumes));
        // One and a half copies would do for the overwrite alone, but not for the overwrite and
        // the kept first version. The test relies on KankyoEditOriginal being on, and does not set
        // it.
        volumes.free = quint64(before.size()) * 3 / 2;
        CLeadEx picture;
        corrected(picture);
        const SaveOutcome out
            = SaveCorrectedPicture(&picture, item.ItemNo, SaveAsRequest(), CorrectionWording::Retouch());
        EXPECT_EQ(out.result, SAVE_NO_SPACE);
        EXPECT_EQ(out.message, QStringLiteral("/ ドライブの空き容量が十分でない為、修整処理を中止します。"));
        EXPECT_EQ(Bytes(path), before);
        // The refusal must leave no kept version behind, not even a partial one.
        EXPECT_TRUE(KeptFirstVersion(item.ItemNo).isEmpty());
    }
}

TEST_F(CorrectedSaveTest, AReadOnlySourceIsRefusedWithTheDialogsWords)
{
    const ItemData item = AddJpeg(QStringLiteral("locked"));
    const QString path = m_folder + QStringLiteral("locked.jpg");
    // Read permission stays, so the picture still loads and only the save can fail.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    const QByteArray before = Bytes(path);
    CLeadEx picture;
    LoadCorrected(picture, item);
    const SaveOutcome out
        = SaveCorrectedPicture(&picture, item.ItemNo, SaveAsRequest(), CorrectionWording::Retouch());
    EXPECT_EQ(out.result, SAVE_FAILED);
    // The message names the file with its extension but without its folder.
    EXPECT_EQ(out.message,
        QStringLiteral("ファイル locked.jpg 書き込み禁止になっていますので、修整を行うことができません。"));
    EXPECT_EQ(out.caption, QStringLiteral("修整"));
    EXPECT_EQ(Bytes(path), before);
    EXPECT_TRUE(KeptFirstVersion(item.ItemNo).isEmpty());
}

TEST_F(CorrectedSaveTest, AMissingItemOrFileFails)
{
    CLeadEx picture;
    // Made in memory, because neither the unknown number nor the row without a file has a picture
    // to load.
    ASSERT_EQ(picture.CreateBitmap(10, 10, 24), 0);
    // No item has this number, so the save fails at the row. The ghost item below has a row but no
    // file.
    EXPECT_EQ(SaveCorrectedPicture(&picture, 999, SaveAsRequest(), CorrectionWording::Retouch()).result,
        SAVE_FAILED);
    const ItemData ghost = AddRow(QStringLiteral("ghost"), QStringLiteral("jpg"));
    const SaveOutcome out
        = SaveCorrectedPicture(&picture, ghost.ItemNo, SaveAsRequest(), CorrectionWording::Retouch());
    EXPECT_EQ(out.result, SAVE_FAILED);
    EXPECT_EQ(out.message, QStringLiteral("修整を行うことができませんでした。"));
    // A save-as request without its new item fails too.
    const ItemData item = AddJpeg(QStringLiteral("real"));
    SaveAsRequest broken;
    // The save-as flag is set by hand while the new item's number is left unset. A complete
    // request comes from RegisterSaveAsCopy, which fills in both; the save must fail here and not
    // fall back to overwriting the source.
    broken.m_bSaveAsNew = 1;
    EXPECT_EQ(SaveCorrectedPicture(&picture, item.ItemNo, broken, CorrectionWording::Retouch()).result,
        SAVE_FAILED);
}

} // namespace
