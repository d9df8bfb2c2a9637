// The file being imported is held once: the copy made in the album folder is
// what the import examines and what it stores, whatever happens to the source
// afterwards, and a copy that is not stored leaves nothing behind.
#include "pipeline/import/importsource.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

const QDateTime kShotTime = QDateTime(QDate(2009, 6, 1), QTime(8, 30, 0));

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A camera-like JPEG made by the image library, dated as a camera's copy.
QString Photo(const QString& name, int w, int h, QColor colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QPainter p(&img);
    p.setPen(QPen(Qt::white, 5));
    p.drawLine(0, 0, w, h);
    p.end();
    const QString path = testsupport::MakeTempDir(QStringLiteral("card")) + u'/' + name;
    EXPECT_TRUE(img.save(path, "JPEG", 90));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    EXPECT_TRUE(f.setFileTime(kShotTime, QFileDevice::FileModificationTime));
    return path;
}

// The file replaced by another picture after it was read: what is held, and
// what is stored, is the picture that was read, and the folder holds only the
// stored file with the source's time.
TEST(ImportSourceTest, TheStoredFileIsTheCopyThatWasReadWhateverTheSourceBecomes)
{
    const QString source = Photo(QStringLiteral("p.jpg"), 640, 480, QColor(30, 90, 200));
    const QByteArray original = testsupport::ReadBytes(source);
    const QString folder = testsupport::MakeTempDir(QStringLiteral("album"));
    ImportSource held;
    ASSERT_TRUE(held.Read(source, folder));
    EXPECT_TRUE(held.Staged());
    ASSERT_EQ(held.Bytes(), original);

    // Another program writes over the file, shorter, then longer.
    for (const QSize size : {QSize(64, 48), QSize(1600, 1200)}) {
        QImage other(size, QImage::Format_RGB32);
        other.fill(Qt::red);
        ASSERT_TRUE(other.save(source, "JPEG", 95));
        ASSERT_NE(testsupport::ReadBytes(source), original);
        EXPECT_EQ(held.Bytes(), original) << size.width();
    }
    const QString target = folder + QStringLiteral("/p.jpg");
    testsupport::MessageRecorder boxes;
    ASSERT_EQ(held.Store(target, 1, {}), 0);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(testsupport::ReadBytes(target), original);
    EXPECT_EQ(QFileInfo(target).lastModified(), kShotTime);
    EXPECT_EQ(held.Bytes(), original) << "still readable once stored";
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("p.jpg")});
    const QImage back(target);
    EXPECT_EQ(back.size(), QSize(640, 480));
}

// Copies that are not stored leave the folder as it was: an import refused
// after the reading, a store refused by a file that took the name meanwhile,
// and a cancel asked before the copy is put in place.
TEST(ImportSourceTest, ACopyThatIsNotStoredLeavesNothingBehind)
{
    const QString source = Photo(QStringLiteral("q.jpg"), 320, 240, QColor(200, 120, 40));
    const QByteArray original = testsupport::ReadBytes(source);
    const QString folder = testsupport::MakeTempDir(QStringLiteral("album"));
    {
        ImportSource held;
        ASSERT_TRUE(held.Read(source, folder));
        EXPECT_EQ(entries(folder).size(), 1) << "the copy is in the folder while the import runs";
    }
    EXPECT_TRUE(entries(folder).isEmpty());

    ASSERT_TRUE(testsupport::WriteBytes(folder + QStringLiteral("/taken.jpg"), "mine"));
    {
        testsupport::MessageRecorder boxes;
        ImportSource held;
        ASSERT_TRUE(held.Read(source, folder));
        EXPECT_EQ(held.Store(folder + QStringLiteral("/taken.jpg"), 1, {}), 80);
        EXPECT_EQ(boxes.lastText(), QStringLiteral("既に同名のファイルが存在します。\nCFE:80"));
    }
    EXPECT_EQ(testsupport::ReadBytes(folder + QStringLiteral("/taken.jpg")), QByteArray("mine"));
    {
        ImportSource held;
        ASSERT_TRUE(held.Read(source, folder));
        EXPECT_EQ(
            held.Store(folder + QStringLiteral("/new.jpg"), 1, [](int, qint64, qint64) { return -1; }), -1);
    }
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("taken.jpg")});
}

// Where no copy can be made in the folder, the bytes are held in memory and
// written out from there: the same file is stored. An empty file is held empty.
TEST(ImportSourceTest, WithoutACopyInTheFolderTheHeldBytesAreStored)
{
    const QString source = Photo(QStringLiteral("r.jpg"), 200, 150, QColor(60, 160, 60));
    const QByteArray original = testsupport::ReadBytes(source);
    const QString folder = testsupport::MakeTempDir(QStringLiteral("album"));
    ImportSource held;
    ASSERT_TRUE(held.Read(source, folder + QStringLiteral("/missing")));
    EXPECT_FALSE(held.Staged());
    ASSERT_EQ(held.Bytes(), original);
    testsupport::MessageRecorder boxes;
    ASSERT_EQ(held.Store(folder + QStringLiteral("/r.jpg"), 1, {}), 0);
    EXPECT_EQ(testsupport::ReadBytes(folder + QStringLiteral("/r.jpg")), original);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/r.jpg")).lastModified(), kShotTime);

    const QString empty = testsupport::MakeTempDir(QStringLiteral("card")) + QStringLiteral("/empty.dat");
    ASSERT_TRUE(testsupport::WriteBytes(empty, QByteArray()));
    ImportSource none;
    ASSERT_TRUE(none.Read(empty, folder));
    EXPECT_TRUE(none.Held());
    EXPECT_EQ(none.Size(), 0);
    ASSERT_EQ(none.Store(folder + QStringLiteral("/empty.dat"), 1, {}), 0);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/empty.dat")).size(), 0);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(entries(folder), (QStringList{QStringLiteral("empty.dat"), QStringLiteral("r.jpg")}));
}

} // namespace
