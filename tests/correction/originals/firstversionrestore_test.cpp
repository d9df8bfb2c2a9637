// Restoring kept first versions and deleting an album's kept first versions, as
// operations of a generated album.
#include "correction/originals/firstversionrestore.h"
#include "pipeline/crypto/encryptfile.h"
#include "store/files/filefunctions.h"
#include "store/sidefiles/sidefiles.h"
#include "support/currentalbumtest.h"
#include "support/platformfakes.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Checks RestoreFirstVersion and DeleteAlbumFirstVersions directly against disk and database, with
// no dialog between. AddChanged prepares an item with a dark red present file, a dark green kept
// one and blur values of 3, and can hand out the bytes of both files for exact comparison. After a
// call the tests compare the returned outcome with the files, the row as Row reads it afresh, and
// Parked. The last must be empty once a restore has ended, whether it went through or was undone.
class RestoreTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        m_folder = m_albumDir + u'/';
    }

    // An item "<title>.jpg" whose present file is the changed picture and whose
    // kept first version is keptBytes under keptExt.
    ItemData AddChanged(const QString& title, const QString& keptExt, QByteArray* changedOut = nullptr,
        QByteArray* keptOut = nullptr)
    {
        QImage changed(30, 20, QImage::Format_RGB32);
        changed.fill(Qt::darkRed);
        // The present file is a JPEG whatever keptExt is, so a kept "bmp" makes the restore change
        // the item's extension.
        EXPECT_TRUE(changed.save(m_folder + title + QStringLiteral(".jpg"), "JPEG"));
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root.FolderNo;
        item.ItemDateTime = COleDateTime(QDateTime::currentDateTime());
        EXPECT_TRUE(db().AddItem(item));
        // Set to 3 so that a reset can be seen: a restore turns the values checked into -1, while
        // a failed one has to leave 3.
        item.TebureLen = item.TebureAngle = item.PinbokeRadius = 3.0f;
        EXPECT_TRUE(db().UpdateItem(CdbDatabase::UPD_BLUR, item));
        QImage first(30, 20, QImage::Format_RGB32);
        first.fill(Qt::darkGreen);
        EXPECT_TRUE(QDir().mkpath(OriginalFolderOf(m_dbPath)));
        const QString kept = OriginalFilePath(m_dbPath, item.ItemNo, u'.' + keptExt);
        // The format is named explicitly: "bmp" gives BMP, and every other extension gives JPEG
        // data.
        EXPECT_TRUE(first.save(kept, keptExt == QStringLiteral("bmp") ? "BMP" : "JPEG"));
        // Read back from the disk, because the tests compare the encoded files byte by byte and
        // not the pixels.
        if (changedOut)
            *changedOut = ReadBytes(m_folder + title + QStringLiteral(".jpg"));
        if (keptOut)
            *keptOut = ReadBytes(kept);
        return item;
    }

    // Reads the row anew by its number, so a check sees what the database holds and not the test's
    // older copy.
    ItemData Row(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(item));
        return item;
    }

    // Lists files in the album folder with ".tmp" in their names. QDir::Hidden is needed because a
    // name starting with a dot would otherwise be left out.
    QStringList Parked() const
    {
        return QDir(m_folder).entryList(QStringList{QStringLiteral("*.tmp*")}, QDir::Files | QDir::Hidden);
    }

    QString m_folder;
};

TEST_F(RestoreTest, AJpegComesBackAsTheKeptBitmap)
{
    QByteArray keptBytes;
    const ItemData item = AddChanged(QStringLiteral("photo"), QStringLiteral("bmp"), nullptr, &keptBytes);
    const QString feature = FeatureFilePath(m_dbPath, item.ItemNo);
    ASSERT_TRUE(QDir().mkpath(FeatureFolderOf(m_dbPath)));
    // Only the presence of this file matters, as the restore is expected to remove it.
    ASSERT_TRUE(WriteBytes(feature, "f"));
    ASSERT_TRUE(HasFirstVersion(item.ItemNo));

    const RestoreOutcome out = RestoreFirstVersion(item.ItemNo);
    ASSERT_EQ(out.status, RestoreStatus::Restored) << qPrintable(out.message);
    EXPECT_TRUE(out.message.isEmpty());
    EXPECT_EQ(out.changes.pictureChanged, QList<qint32>{item.ItemNo});
    // Equal bytes show that the kept file is put back as it is, without being encoded again.
    EXPECT_EQ(ReadBytes(m_folder + QStringLiteral("photo.bmp")), keptBytes);
    // The new name differs from the old one, so nothing overwrites photo.jpg; the restore has to
    // remove it separately.
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("photo.jpg")));
    const ItemData row = Row(item.ItemNo);
    EXPECT_EQ(row.Ext, QStringLiteral("bmp"));
    EXPECT_EQ(row.TebureLen, -1.0f);
    EXPECT_EQ(row.PinbokeRadius, -1.0f);
    // A restore uses up the kept version, so the item cannot be restored a second time.
    EXPECT_FALSE(HasFirstVersion(item.ItemNo));
    EXPECT_FALSE(QFileInfo::exists(feature));
    EXPECT_TRUE(Parked().isEmpty());
}

// An encrypted picture comes back as its kept version, encrypted as it was
// kept: the restore never decrypts anything.
TEST_F(RestoreTest, AnEncryptedPictureComesBackEncrypted)
{
    QByteArray firstPlain;
    ItemData item = AddChanged(QStringLiteral("sealed"), QStringLiteral("jpg"), nullptr, &firstPlain);
    const QString file = m_folder + QStringLiteral("sealed.jpg");
    QString kept;
    ASSERT_TRUE(FindOriginalFileIn(m_dbPath, item.ItemNo, &kept));
    // Both files are encrypted under their own names: each is moved aside, encrypted back to its
    // old path, and its clear copy removed.
    for (const QString& path : {file, kept}) {
        const QString plain = path + QStringLiteral(".plain");
        ASSERT_TRUE(QFile::rename(path, plain));
        // The fourth argument is the direction: false encrypts here, true decrypts further down. 0
        // means success.
        ASSERT_EQ(EncryptImageFile(plain, path, QStringLiteral("pw"), false, false), 0);
        ASSERT_TRUE(QFile::remove(plain));
    }
    // The row must agree with the files, as a kept version stored otherwise than its item is
    // refused. The |= leaves the other flag bits as they were.
    item.ItemType = IT_ENCRYPTED_PICTURE;
    item.ExtFlag |= 1;
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_TYPE | CdbDatabase::UPD_EXTFLAG, item));
    const QByteArray keptCipher = ReadBytes(kept);

    const RestoreOutcome out = RestoreFirstVersion(item.ItemNo);
    ASSERT_EQ(out.status, RestoreStatus::Restored) << qPrintable(out.message);
    EXPECT_EQ(ReadBytes(file), keptCipher);
    EXPECT_EQ(GetEncryptState(file), 1);
    // Decrypted into a side file, so the restored one stays encrypted. The result must equal the
    // bytes taken before the encryption, which proves that the kept picture came back.
    const QString check = file + QStringLiteral(".check");
    ASSERT_EQ(EncryptImageFile(file, check, QStringLiteral("pw"), true, false), 0);
    EXPECT_EQ(ReadBytes(check), firstPlain);
    EXPECT_EQ(Row(item.ItemNo).ItemType, IT_ENCRYPTED_PICTURE);
    EXPECT_FALSE(HasFirstVersion(item.ItemNo));
}

TEST_F(RestoreTest, ATakenNameMovesNothing)
{
    QByteArray changed, kept;
    const ItemData item = AddChanged(QStringLiteral("photo"), QStringLiteral("bmp"), &changed, &kept);
    // The kept version is a bmp, so the restore needs the name photo.bmp, which now belongs to a
    // different file.
    ASSERT_TRUE(WriteBytes(m_folder + QStringLiteral("photo.bmp"), "someone else's"));
    const RestoreOutcome out = RestoreFirstVersion(item.ItemNo);
    EXPECT_EQ(out.status, RestoreStatus::NotHandled);
    // The message names the item's present file, photo.jpg, and not the name that was taken.
    EXPECT_EQ(out.message, QStringLiteral("ファイル photo.jpg オリジナルに戻すことができませんでした。"));
    EXPECT_EQ(out.caption, QStringLiteral("オリジナルに戻す"));
    EXPECT_EQ(ReadBytes(m_folder + QStringLiteral("photo.jpg")), changed);
    EXPECT_EQ(ReadBytes(m_folder + QStringLiteral("photo.bmp")), QByteArray("someone else's"));
    QString stillKept;
    ASSERT_TRUE(FindOriginalFileIn(m_dbPath, item.ItemNo, &stillKept));
    EXPECT_EQ(ReadBytes(stillKept), kept);
    EXPECT_EQ(Row(item.ItemNo).Ext, QStringLiteral("jpg"));
    EXPECT_TRUE(Parked().isEmpty());
}

TEST_F(RestoreTest, TheParkedFileLiesBesideTheItemWhereNoStartUpEmptiesIt)
{
    QByteArray changed;
    const ItemData item = AddChanged(QStringLiteral("crash"), QStringLiteral("jpg"), &changed);
    // Set by the callback and checked at the end; if the probe were never called, the checks
    // inside it would be missed without a sound.
    bool probed = false;
    RestoreProbe probe;
    // Runs in the middle of the restore, when the changed file has been moved aside and the kept
    // one has not yet left its folder.
    probe.afterPark = [&](const QString& parked) {
        probed = true;
        // A crash now leaves both versions on the disk: the changed one beside the
        // item, the kept one where it was.
        EXPECT_EQ(QFileInfo(parked).absolutePath(), QFileInfo(m_albumDir).absoluteFilePath());
        EXPECT_EQ(ReadBytes(parked), changed);
        QString kept;
        EXPECT_TRUE(FindOriginalFileIn(m_dbPath, item.ItemNo, &kept));
        // What start-up empties does not hold it.
        const QString tmp = g_UserDataDir + QStringLiteral("tmp");
        // An ASSERT_ failing here leaves only the lambda, and the restore continues.
        ASSERT_TRUE(QDir().mkpath(tmp));
        (void)DeleteFolderContents(tmp);
        EXPECT_TRUE(QFileInfo::exists(parked));
    };
    EXPECT_EQ(RestoreFirstVersion(item.ItemNo, probe).status, RestoreStatus::Restored);
    EXPECT_TRUE(probed);
    EXPECT_TRUE(Parked().isEmpty());
}

TEST_F(RestoreTest, AFailedRowUpdatePutsBothFilesBack)
{
    QByteArray changed, kept;
    const ItemData item = AddChanged(QStringLiteral("photo"), QStringLiteral("bmp"), &changed, &kept);
    // No write of any file can get past its first byte: the row update fails,
    // while renames still work.
    rlimit saved{};
    // The present limit is kept so that it can be set again after the call.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write fails with an error that the restore can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    tight.rlim_cur = 1;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const RestoreOutcome out = RestoreFirstVersion(item.ItemNo);
    // Put back before the outcome is checked, since the limit applies to the whole process and to
    // every regular file it writes.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(out.status, RestoreStatus::NotHandled);
    EXPECT_EQ(out.message, QStringLiteral("ファイル photo.jpg オリジナルに戻すことができませんでした。"));
    EXPECT_EQ(ReadBytes(m_folder + QStringLiteral("photo.jpg")), changed);
    // The row still says jpg, so a photo.bmp left here would be a file that no row names.
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("photo.bmp")));
    QString stillKept;
    ASSERT_TRUE(FindOriginalFileIn(m_dbPath, item.ItemNo, &stillKept));
    EXPECT_EQ(ReadBytes(stillKept), kept);
    EXPECT_EQ(Row(item.ItemNo).Ext, QStringLiteral("jpg"));
    // Together with Ext this shows that the row was left entirely in its old state, not partly
    // updated.
    EXPECT_EQ(Row(item.ItemNo).TebureLen, 3.0f);
    EXPECT_TRUE(Parked().isEmpty());
}

// Each block adds an item under a title of its own, because all four share one album and its
// folder of kept versions.
TEST_F(RestoreTest, RefusalsOfAnEntry)
{
    {
        // A kept version stored otherwise than the item (cipher bytes for a clear
        // picture) is never put in its place.
        const ItemData item = AddChanged(QStringLiteral("mixed"), QStringLiteral("jpg"));
        QString kept;
        ASSERT_TRUE(FindOriginalFileIn(m_dbPath, item.ItemNo, &kept));
        const QString cipher = kept + QStringLiteral(".enc");
        ASSERT_EQ(EncryptImageFile(kept, cipher, QStringLiteral("pw"), false, false), 0);
        // QFile::rename does not replace an existing file, so the clear version has to go before
        // the cipher can take its name.
        ASSERT_TRUE(QFile::remove(kept));
        ASSERT_TRUE(QFile::rename(cipher, kept));
        const RestoreOutcome out = RestoreFirstVersion(item.ItemNo);
        EXPECT_EQ(out.status, RestoreStatus::NotHandled);
        // This refusal gives no file name, unlike the others reported as NotHandled.
        EXPECT_EQ(out.message, QStringLiteral("オリジナルに戻すことができませんでした。"));
        EXPECT_TRUE(QFileInfo::exists(m_folder + QStringLiteral("mixed.jpg")));
    }
    {
        const ItemData item = AddChanged(QStringLiteral("locked"), QStringLiteral("jpg"));
        // Only the file loses its write permission. On a POSIX system the folder's rights decide
        // about renaming, so the refusal has to come from looking at the file itself.
        ASSERT_TRUE(QFile::setPermissions(m_folder + QStringLiteral("locked.jpg"), QFile::ReadOwner));
        const RestoreOutcome out = RestoreFirstVersion(item.ItemNo);
        EXPECT_EQ(out.status, RestoreStatus::NotHandled);
        EXPECT_EQ(out.message,
            QStringLiteral("ファイル locked.jpg "
                           "書き込み禁止になっていますので、オリジナルに戻すことができませんでした。"));
    }
    {
        const ItemData item = AddChanged(QStringLiteral("nokept"), QStringLiteral("jpg"));
        // Empties the folder for the whole album, including what the earlier blocks kept;
        // nokept.jpg itself stays, so only the kept side is missing.
        ASSERT_TRUE(DeleteAlbumFirstVersions(m_dbPath));
        EXPECT_EQ(RestoreFirstVersion(item.ItemNo).message,
            QStringLiteral("ファイル nokept.jpg オリジナルに戻すことができませんでした。"));
    }
    {
        const ItemData item = AddChanged(QStringLiteral("full"), QStringLiteral("jpg"));
        testsupport::FakeVolumes volumes;
        // Too little for the picture, so the restore has to give up for want of space.
        volumes.free = 10;
        // volumes is declared before seams and is therefore destroyed after it, so the pointer
        // handed over stays valid for as long as seams exists.
        ScopedSeams seams(SeamSet().set<VolumeProvider>(&volumes));
        const RestoreOutcome out = RestoreFirstVersion(item.ItemNo);
        // Lack of space has a status of its own, apart from NotHandled, and its message says that
        // the processing is stopped instead of naming a file.
        EXPECT_EQ(out.status, RestoreStatus::NoSpace);
        EXPECT_EQ(out.message,
            QStringLiteral("/ ドライブの空き容量が十分でない為、オリジナルに戻す処理を中止します。"));
        EXPECT_TRUE(HasFirstVersion(item.ItemNo));
    }
}

TEST_F(RestoreTest, DeletingTheKeptVersionsEmptiesTheFolderAndFollowsNoLink)
{
    const QString folder = OriginalFolderOf(m_dbPath);
    // The folder does not exist yet, which counts as having no first versions and not as an error.
    EXPECT_FALSE(AlbumHasFirstVersions(m_dbPath));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(AlbumHasFirstVersions(m_dbPath)); // there but empty

    const ItemData item = AddChanged(QStringLiteral("a"), QStringLiteral("jpg"));
    const QString outside = testsupport::MakeTempDir(QStringLiteral("outside")) + QStringLiteral("/keep.jpg");
    ASSERT_TRUE(WriteBytes(outside, "not the album's"));
    // The link is named like a kept file but leads out of the album. The deletion must remove the
    // link and leave its target alone.
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/77.jpg")));
    // Nested folders, so the deletion has to go down more than one level to empty the folder.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub/deeper")));
    ASSERT_TRUE(WriteBytes(folder + QStringLiteral("/sub/deeper/x"), "x"));
    EXPECT_TRUE(AlbumHasFirstVersions(m_dbPath));

    EXPECT_TRUE(DeleteAlbumFirstVersions(m_dbPath));
    // The folder outlives its contents, and AlbumHasFirstVersions answers false for it as it did
    // before anything was kept.
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_FALSE(AlbumHasFirstVersions(m_dbPath));
    EXPECT_EQ(ReadBytes(outside), QByteArray("not the album's"));
    EXPECT_FALSE(HasFirstVersion(item.ItemNo));
    EXPECT_TRUE(QFileInfo::exists(m_folder + QStringLiteral("a.jpg")));
}

} // namespace
