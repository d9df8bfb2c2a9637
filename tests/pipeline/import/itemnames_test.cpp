// Names of new items: which names are refused and with which message, and how a
// free title is found on disk and among the folder's rows.
#include "pipeline/import/itemnames.h"
#include "support/dbrows_fixture.h"
#include "support/testenv.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

const QString kForbidden
    = QStringLiteral("データ名に  \"\\/:<>*?|  は使えません。\nこのファイルはインポートできません。");
const QString kTooLong = QStringLiteral("ファイル名が長すぎます。\nこのファイルはインポートできません。");
const QString kInvalid = QStringLiteral("不正なファイル名です。\nこのファイルはインポートできません。\n");

struct NameCase {
    const char* what;
    QString name;
    int pages;
    QString message; // empty: accepted
};

TEST(CheckImportFileName, RefusesWithTheRightMessageAndAcceptsTheRest)
{
    const QString kanji = QStringLiteral("写");
    const NameCase cases[] = {
        {"plain", QStringLiteral("pic.jpg"), 1, QString()},
        {"dots in the title", QStringLiteral("a.b.jpg"), 1, QString()},
        {"colon in the title", QStringLiteral("a:b.jpg"), 1, kForbidden},
        {"bar in the extension", QStringLiteral("ab.j|g"), 1, kForbidden},
        {"slash", QStringLiteral("../x.jpg"), 1, kForbidden},
        // A double-byte character whose trail byte is 0x5C is not a backslash.
        {"trail byte 0x5C", QStringLiteral("表.jpg"), 1, QString()},
        // Characters without a code page 932 form are valid names.
        {"accented Latin", QStringLiteral("café.jpg"), 1, QString()},
        {"Hangul", QStringLiteral("사진.jpg"), 1, QString()},
        {"simplified Chinese", QStringLiteral("这张.jpg"), 1, QString()},
        {"Hangul and a forbidden character", QStringLiteral("사진?.jpg"), 1, kForbidden},
        {"empty title", QStringLiteral(".jpg"), 1, kInvalid + QStringLiteral(".jpg")},
        {"empty extension", QStringLiteral("pic."), 1, kInvalid + QStringLiteral("pic.")},
        {"NUL would cut the name", QStringLiteral("a") + QChar(0) + QStringLiteral("b.jpg"), 1,
            kInvalid + QStringLiteral("a") + QChar(0) + QStringLiteral("b.jpg")},
        {"control character", QStringLiteral("a\nb.jpg"), 1, kInvalid + QStringLiteral("a\nb.jpg")},
        // title + extension + "TXT" + two dots: 247 + 3 + 5 = 255 bytes.
        {"255 bytes", QString(247, u'a') + QStringLiteral(".jpg"), 1, QString()},
        {"256 bytes", QString(248, u'a') + QStringLiteral(".jpg"), 1, kTooLong},
        // The title is tested with the suffix of the last page ("の12頁目", 8 bytes).
        {"12 pages over the limit", QString(240, u'a') + QStringLiteral(".jpg"), 12, kTooLong},
        {"1 page of the same name", QString(240, u'a') + QStringLiteral(".jpg"), 1, QString()},
        // 83 kanji: 166 bytes in code page 932 but 249 in UTF-8, too long on disk.
        {"UTF-8 over 255", QString(83, kanji[0]) + QStringLiteral(".jpg"), 1, kTooLong},
        {"UTF-8 at 254", QString(82, kanji[0]) + QStringLiteral(".jpg"), 1, QString()},
    };
    for (const NameCase& c : cases) {
        testsupport::MessageRecorder recorder;
        const bool refused = CheckImportFileName(c.name, c.pages);
        EXPECT_EQ(refused, !c.message.isEmpty()) << c.what;
        if (c.message.isEmpty()) {
            EXPECT_EQ(recorder.count(), 0u) << c.what;
        } else {
            ASSERT_EQ(recorder.count(), 1u) << c.what;
            EXPECT_EQ(recorder.lastText(), c.message) << c.what;
            EXPECT_EQ(recorder.messages().back().type, unsigned(MB_OK | MB_ICONEXCLAMATION)) << c.what;
            EXPECT_EQ(recorder.lastCaption(), AppTitle()) << c.what;
        }
    }
}

void touch(const QString& path)
{
    ASSERT_TRUE(testsupport::WriteBytes(path, "x")) << qPrintable(path);
}

TEST(MakeUniqueFileTitle, NumbersPastFilesAndCompanionFilesOnDisk)
{
    const QString dir = testsupport::MakeTempDir() + u'/';
    touch(dir + QStringLiteral("pic.jpg"));
    touch(dir + QStringLiteral("picその2.jpg"));
    int n = 1;
    EXPECT_EQ(
        MakeUniqueFileTitle(nullptr, 0, &n, dir, QStringLiteral("pic"), QString(), QStringLiteral("jpg")),
        QStringLiteral("picその3"));
    EXPECT_EQ(n, 3);

    // Only a companion text file: the item's own file is missing, the name is still taken.
    touch(dir + QStringLiteral("lone.jpg.txt"));
    n = 1;
    EXPECT_EQ(
        MakeUniqueFileTitle(nullptr, 0, &n, dir, QStringLiteral("lone"), QString(), QStringLiteral("jpg")),
        QStringLiteral("loneその2"));

    // A text item is numbered past a folder named like its title, and past memo.txt.txt.
    ASSERT_TRUE(QDir().mkdir(dir + QStringLiteral("memo")));
    n = 1;
    EXPECT_EQ(
        MakeUniqueFileTitle(nullptr, 0, &n, dir, QStringLiteral("memo"), QString(), QStringLiteral("TXT")),
        QStringLiteral("memoその2"));
    touch(dir + QStringLiteral("note.txt.txt"));
    n = 1;
    EXPECT_EQ(
        MakeUniqueFileTitle(nullptr, 0, &n, dir, QStringLiteral("note"), QString(), QStringLiteral("txt")),
        QStringLiteral("noteその2"));
    // ... but a picture is not numbered for a folder of its title.
    n = 1;
    EXPECT_EQ(
        MakeUniqueFileTitle(nullptr, 0, &n, dir, QStringLiteral("memo"), QString(), QStringLiteral("jpg")),
        QStringLiteral("memo"));
    EXPECT_EQ(n, 1);
}

using ItemNamesDb = dbrowstest::AlbumTest;

TEST_F(ItemNamesDb, MakeUniqueFileTitleLooksAtTheFoldersRows)
{
    const QString dir = testsupport::MakeTempDir() + u'/';
    const qint32 folder = a.folder(QStringLiteral("f"));
    const qint32 other = a.folder(QStringLiteral("g"));
    a.item(folder, QStringLiteral("pic"));
    a.item(other, QStringLiteral("away"));
    // A text item titled "doc.jpg" holds the companion name of the item doc.jpg.
    a.item(folder, QStringLiteral("doc.jpg"), IT_TEXT, 0, 0, QStringLiteral("txt"));
    // A picture a.b.jpg: a text item "a.b.jpg" + ".txt" would take its companion name.
    a.item(folder, QStringLiteral("a.b"), IT_PICTURE, 0, 0, QStringLiteral("jpg"));

    struct Case {
        QString title, suffix, ext;
        int counterBefore;
        QString expected;
        int counterAfter;
    } cases[] = {
        {QStringLiteral("pic"), QString(), QStringLiteral("jpg"), 1, QStringLiteral("picその2"), 2},
        {QStringLiteral("pic"), NumberingSuffix(2), QStringLiteral("jpg"), 2, QStringLiteral("picその2"), 2},
        {QStringLiteral("pic"), QString(), QStringLiteral("png"), 1, QStringLiteral("pic"), 1},
        {QStringLiteral("away"), QString(), QStringLiteral("jpg"), 1, QStringLiteral("away"), 1},
        {QStringLiteral("doc"), QString(), QStringLiteral("jpg"), 1, QStringLiteral("docその2"), 2},
        {QStringLiteral("a.b.jpg"), QString(), QStringLiteral("TXT"), 1, QStringLiteral("a.b.jpgその2"), 2},
    };
    for (const Case& c : cases) {
        int n = c.counterBefore;
        EXPECT_EQ(MakeUniqueFileTitle(&a.db, folder, &n, dir, c.title, c.suffix, c.ext), c.expected)
            << qPrintable(c.title + u'.' + c.ext);
        EXPECT_EQ(n, c.counterAfter) << qPrintable(c.title);
    }
    // Without the database only the disk counts.
    int n = 1;
    EXPECT_EQ(MakeUniqueFileTitle(
                  nullptr, folder, &n, dir, QStringLiteral("pic"), QString(), QStringLiteral("jpg")),
        QStringLiteral("pic"));
}

TEST_F(ItemNamesDb, MakeUniquePageBaseTitleSkipsTheTitlesOfStacks)
{
    const qint32 folder = a.folder(QStringLiteral("f"));
    // A single item of the title does not count, a stack does (letters in either case).
    a.item(folder, QStringLiteral("single"));
    EXPECT_EQ(
        MakeUniquePageBaseTitle(&a.db, folder, QStringLiteral("single.tif")), QStringLiteral("single.tif"));
    a.stack(folder, QStringLiteral("Scan"), {QStringLiteral("p1"), QStringLiteral("p2")});
    EXPECT_EQ(
        MakeUniquePageBaseTitle(&a.db, folder, QStringLiteral("scan.tif")), QStringLiteral("scanその2.tif"));
    a.stack(folder, QStringLiteral("scanその2"), {QStringLiteral("p3")});
    EXPECT_EQ(
        MakeUniquePageBaseTitle(&a.db, folder, QStringLiteral("scan.tif")), QStringLiteral("scanその3.tif"));
    EXPECT_EQ(
        MakeUniquePageBaseTitle(&a.db, folder + 1, QStringLiteral("scan.tif")), QStringLiteral("scan.tif"));
    EXPECT_EQ(NumberingSuffix(2), QStringLiteral("その2"));
    EXPECT_EQ(PageSuffix(12), QStringLiteral("の12頁目"));
}

} // namespace
