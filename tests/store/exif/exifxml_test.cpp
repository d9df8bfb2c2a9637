// The EXIF side file: the tags written for pictures made here with known EXIF
// fields, the file layout read back, and the files the reader must refuse.
#include "platform/imaging/leadex.h"
#include "store/exif/exifxml.h"
#include "store/sidefiles/sidefiles.h"
#include "support/exif_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <map>

using exiftest::Comment;
using exiftest::ExifFields;
using exiftest::MakeJpeg;
using exiftest::TwoAlbums;

namespace {

ItemData itemOf(qint32 no, const QString& title)
{
    ItemData item;
    item.ItemNo = no;
    item.Title = title;
    item.Ext = QStringLiteral("jpg");
    item.ItemDateTime = COleDateTime(2004, 3, 5, 7, 8, 9);
    return item;
}

// Makes the picture in album `album`'s folder, reads its information into the
// global control as the import does, and writes the side file; the document read
// back from it.
ExifXmlDocument writeAndRead(TwoAlbums& albums, int album, const ItemData& item, const ExifFields& fields,
    bool useItemDate = false, int width = 64, int height = 48)
{
    const QString dir = album == 1 ? albums.dir1 : albums.dir2;
    const QString picture = dir + u'/' + item.Title + u'.' + item.Ext;
    EXPECT_TRUE(MakeJpeg(picture, width, height, fields));
    ExifPictureInfo info;
    EXPECT_TRUE(ReadExifPictureInfo(picture, &info));
    EXPECT_TRUE(WriteItemExifXml(
        albums.manager, item, TwoAlbums::rootOf(album), NK_LOCAL_ALBUM, album, useItemDate, info));
    EXPECT_TRUE(g_WorkImage.MethodErrorsEnabled());
    ExifXmlDocument doc;
    EXPECT_EQ(doc.ReadExifXML(ExifSideFilePath(album == 1 ? albums.db1 : albums.db2, item.ItemNo)), 0);
    return doc;
}

QString tag(const ExifXmlDocument& doc, int no)
{
    QString text;
    EXPECT_EQ(doc.GetStrExifData(no, &text), 0) << "tag " << no;
    return text;
}

TEST(ExifXmlWriter, GoldenTagsOfAPictureWithKnownFields)
{
    TwoAlbums albums;
    const ItemData item = itemOf(7, QStringLiteral("IMG_0007"));
    const ExifXmlDocument doc = writeAndRead(albums, 1, item, ExifFields{});
    const qint64 size = QFileInfo(albums.dir1 + QStringLiteral("/IMG_0007.jpg")).size();

    const std::map<int, QString> expected = {
        {1, "IMG_0007.jpg"},
        {2, QString::number(size)},
        {3, "bytes"},
        {4, ""},
        {5, "Tavrenco"},
        {6, "TX-1"},
        {7, ""},
        {8, "2006:01:02 03:04:05"},
        {9, ""},
        {10, "0.0040"},
        {11, "秒"},
        {12, "1/250"},
        {13, "2.800000"},
        {14, "ノーマルプログラム"},
        {15, "2"},
        {16, "200"},
        {17, "0200"},
        {18, "2005:03:15 10:20:30"},
        {19, ""},
        {20, ""},
        {21, "TV"},
        {22, ""},
        {23, "AV"},
        {24, ""},
        {25, "BV"},
        {26, ""},
        {27, "EV"},
        {28, ""},
        {30, ""},
        {31, "m"},
        {32, ""},
        {33, ""},
        {34, ""},
        {35, ""},
        {36, "発光"},
        {37, "1"},
        {38, "50.000000"},
        {39, "mm"},
        {40, "Hello album"},
        {41, ""},
        {42, "25"},
        {43, ""},
        {44, "0100"},
        {45, "sRGB"},
        {46, "1"},
        {47, "64.000000"},
        {48, "48.000000"},
        {49, ""},
        {50, ""},
        {51, ""},
        {52, ""},
        {53, ""},
        {54, ""},
        {55, "デジタルスチルカメラ"},
        {56, "3"},
        {57, "直接撮影"},
        {58, "1"},
    };
    EXPECT_EQ(doc.Tags(), expected);
}

TEST(ExifXmlWriter, UserCommentInEveryCode)
{
    struct Case {
        Comment code;
        bool bigEndian;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {Comment::Ascii, false, QStringLiteral("plain words"), QStringLiteral("plain words")},
        {Comment::Unicode, false, QStringLiteral("写真のメモ"), QStringLiteral("写真のメモ")},
        {Comment::Unicode, true, QStringLiteral("写真のメモ"), QStringLiteral("写真のメモ")},
        {Comment::None, false, QString(), QString()},
    };
    for (const Case& c : cases) {
        TwoAlbums albums;
        ExifFields fields;
        fields.comment = c.code;
        fields.commentText = c.text;
        fields.bigEndian = c.bigEndian;
        const ExifXmlDocument doc = writeAndRead(albums, 1, itemOf(3, QStringLiteral("c")), fields);
        EXPECT_EQ(tag(doc, 40), c.expected) << qPrintable(c.text) << " big-endian " << c.bigEndian;
        EXPECT_EQ(tag(doc, 5), QStringLiteral("Tavrenco"));
    }
}

TEST(ExifXmlWriter, PictureWithoutExifKeepsFixedTextsAndEmptyValues)
{
    TwoAlbums albums;
    ExifFields fields;
    fields.withExif = false;
    const ExifXmlDocument doc = writeAndRead(albums, 1, itemOf(4, QStringLiteral("plain")), fields);
    for (int no : {4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 18, 19, 20, 22, 24, 26, 28, 30, 32, 33, 34, 35,
             36, 37, 38, 40, 41, 42, 43, 49, 50, 51, 52, 53, 54})
        EXPECT_EQ(tag(doc, no), QString()) << "tag " << no;
    const std::map<int, QString> fixed
        = {{11, "秒"}, {21, "TV"}, {23, "AV"}, {25, "BV"}, {27, "EV"}, {31, "m"}, {39, "mm"}, {17, "0200"},
            {44, "0100"}, {45, "sRGB"}, {46, "1"}, {55, "デジタルスチルカメラ"}, {56, "3"}, {57, "直接撮影"},
            {58, "1"}, {1, "plain.jpg"}, {47, "64.000000"}};
    for (const auto& [no, text] : fixed)
        EXPECT_EQ(tag(doc, no), text) << "tag " << no;
    EXPECT_FALSE(doc.HasTag(29));
}

TEST(ExifXmlWriter, ShootingDateFromTheItemOrTheFile)
{
    struct Case {
        bool useItemDate;
        COleDateTime date;
        QString expected;
    };
    const Case cases[] = {
        {true, COleDateTime(2004, 3, 5, 7, 8, 9), QStringLiteral("2004:03:05 07:08:09")},
        {true, COleDateTime(1899, 12, 31, 0, 0, 0), QStringLiteral("2005:03:15 10:20:30")},
        {false, COleDateTime(2004, 3, 5, 7, 8, 9), QStringLiteral("2005:03:15 10:20:30")},
    };
    for (const Case& c : cases) {
        TwoAlbums albums;
        ItemData item = itemOf(5, QStringLiteral("d"));
        item.ItemDateTime = c.date;
        const ExifXmlDocument doc = writeAndRead(albums, 1, item, ExifFields{}, c.useItemDate);
        EXPECT_EQ(tag(doc, 18), c.expected);
    }
}

TEST(ExifXmlWriter, ZeroDenominatorsAndCodedValuesWithoutText)
{
    TwoAlbums albums;
    ExifFields fields;
    fields.extra = {{"Exif.Photo.ExposureTime", "1/0"}, {"Exif.Photo.FNumber", "0/0"},
        {"Exif.Photo.ShutterSpeedValue", "-5/0"}, {"Exif.Photo.ExposureProgram", "42"},
        {"Exif.Photo.SubjectDistance", "7/2"}};
    const ExifXmlDocument doc = writeAndRead(albums, 1, itemOf(6, QStringLiteral("z")), fields);
    EXPECT_EQ(tag(doc, 10), QString());
    EXPECT_EQ(tag(doc, 12), QString());
    EXPECT_EQ(tag(doc, 13), QString());
    EXPECT_EQ(tag(doc, 20), QString());
    EXPECT_EQ(tag(doc, 14), QString());
    EXPECT_EQ(tag(doc, 15), QStringLiteral("42"));
    EXPECT_EQ(tag(doc, 30), QStringLiteral("3.500000"));
}

TEST(ExifXmlWriter, FixedTagsComeFromTheFileWhereItHoldsThem)
{
    TwoAlbums albums;
    ExifFields fields;
    fields.extra = {{"Exif.Photo.ExifVersion", "48 50 51 48"}, {"Exif.Photo.ColorSpace", "65535"},
        {"Exif.Photo.FileSource", "1"}, {"Exif.Photo.FlashpixVersion", "48 49 48 48"}};
    const ExifXmlDocument doc = writeAndRead(albums, 1, itemOf(8, QStringLiteral("f")), fields);
    EXPECT_EQ(tag(doc, 17), QStringLiteral("0230"));
    EXPECT_EQ(tag(doc, 44), QStringLiteral("0100"));
    EXPECT_EQ(tag(doc, 45), QStringLiteral("Uncalibrated"));
    EXPECT_EQ(tag(doc, 46), QStringLiteral("65535"));
    EXPECT_EQ(tag(doc, 55), QStringLiteral("フィルムスキャナ"));
    EXPECT_EQ(tag(doc, 56), QStringLiteral("1"));
    EXPECT_EQ(tag(doc, 57), QStringLiteral("直接撮影"));
}

TEST(ExifXmlWriter, MalformedExifBlockGivesEmptyValues)
{
    TwoAlbums albums;
    const QString picture = albums.dir1 + QStringLiteral("/broken.jpg");
    ASSERT_TRUE(MakeJpeg(picture, 16, 16, ExifFields{}));
    QByteArray bytes = testsupport::ReadBytes(picture);
    // Point IFD0 far outside the block and scramble the entries after it.
    const qsizetype tiff = bytes.indexOf(QByteArray("Exif\0\0", 6)) + 6;
    ASSERT_GT(tiff, 6);
    bytes[tiff + 4] = char(0xF0);
    bytes[tiff + 5] = char(0xFF);
    bytes[tiff + 6] = char(0xFF);
    bytes[tiff + 7] = char(0x7F);
    ASSERT_TRUE(testsupport::WriteBytes(picture, bytes));
    ExifPictureInfo info;
    ASSERT_TRUE(ReadExifPictureInfo(picture, &info));
    ItemData item = itemOf(9, QStringLiteral("broken"));
    ASSERT_TRUE(WriteItemExifXml(albums.manager, item, TwoAlbums::rootOf(1), 0, 0, false, info));
    ExifXmlDocument doc;
    ASSERT_EQ(doc.ReadExifXML(ExifSideFilePath(albums.db1, 9)), 0);
    EXPECT_EQ(tag(doc, 5), QString());
    EXPECT_EQ(tag(doc, 10), QString());
    EXPECT_EQ(tag(doc, 1), QStringLiteral("broken.jpg"));
}

// The sizes come from the information the caller hands over, whatever the
// shared working control last read; a file that cannot be read has none.
TEST(ExifXmlWriter, SizesComeFromTheInformationGivenNotFromTheSharedControl)
{
    TwoAlbums albums;
    const QString picture = albums.dir1 + QStringLiteral("/given.jpg");
    const QString other = albums.dir1 + QStringLiteral("/other.jpg");
    ASSERT_TRUE(MakeJpeg(picture, 64, 48, ExifFields{}));
    ASSERT_TRUE(MakeJpeg(other, 300, 200, ExifFields{}));
    ExifPictureInfo info;
    ASSERT_TRUE(ReadExifPictureInfo(picture, &info));
    ASSERT_EQ(g_WorkImage.Info().ReadFileInfo(other, 0, 0), 0);

    ASSERT_TRUE(WriteItemExifXml(albums.manager, itemOf(21, QStringLiteral("given")), TwoAlbums::rootOf(1),
        NK_LOCAL_ALBUM, 1, false, info));
    ExifXmlDocument doc;
    ASSERT_EQ(doc.ReadExifXML(ExifSideFilePath(albums.db1, 21)), 0);
    EXPECT_EQ(tag(doc, 47), QStringLiteral("64.000000"));
    EXPECT_EQ(tag(doc, 48), QStringLiteral("48.000000"));
    EXPECT_EQ(tag(doc, 2), QString::number(QFileInfo(picture).size()));

    EXPECT_FALSE(ReadExifPictureInfo(albums.dir1 + QStringLiteral("/missing.jpg"), &info));
    EXPECT_EQ(info.Width, 0.f);
    EXPECT_EQ(info.Height, 0.f);
    EXPECT_EQ(info.FileSize, 0);
}

TEST(ExifXmlWriter, SideFileGoesToTheNamedAlbumAndNothingWithoutOne)
{
    TwoAlbums albums;
    writeAndRead(albums, 2, itemOf(11, QStringLiteral("other")), ExifFields{});
    EXPECT_TRUE(QFileInfo::exists(ExifSideFilePath(albums.db2, 11)));
    EXPECT_FALSE(QFileInfo::exists(ExifFolderOf(albums.db1)));

    // A second item in an existing side folder; an unregistered album or a
    // name that leaves the folder writes nothing.
    writeAndRead(albums, 2, itemOf(12, QStringLiteral("second")), ExifFields{});
    EXPECT_TRUE(QFileInfo::exists(ExifSideFilePath(albums.db2, 11)));
    ItemData bad = itemOf(13, QStringLiteral("../escape"));
    EXPECT_FALSE(WriteItemExifXml(
        albums.manager, bad, TwoAlbums::rootOf(2), NK_LOCAL_ALBUM, 2, false, ExifPictureInfo{}));
    EXPECT_FALSE(WriteItemExifXml(albums.manager, itemOf(14, QStringLiteral("x")), TwoAlbums::rootOf(9),
        NK_LOCAL_ALBUM, 9, false, ExifPictureInfo{}));
    EXPECT_FALSE(QFileInfo::exists(ExifSideFilePath(albums.db2, 13)));
}

// ---- the file layout ----

TEST(ExifXmlFile, GoldenLayoutAndRoundTrip)
{
    ExifXmlDocument doc;
    doc.CreateExifXML();
    doc.AddExifData(1, QStringLiteral("a<b>&\"c\""));
    doc.AddExifData(40, QStringLiteral("line1\r\nline2\tend  "));
    doc.AddExifData(5, QString());
    doc.AddExifData(29, QStringLiteral("never"));
    doc.AddExifData(59, QStringLiteral("never"));
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<OrrindaExif version=\"1\">\n"
                                "    <Tag no=\"1\">a&lt;b&gt;&amp;&quot;c&quot;</Tag>\n"
                                "    <Tag no=\"5\"/>\n"
                                "    <Tag no=\"40\">line1&#13;\nline2&#9;end  </Tag>\n"
                                "</OrrindaExif>\n";
    EXPECT_EQ(doc.SerializeExifXML().toStdString(), expected.toStdString());

    ExifXmlDocument back;
    ASSERT_EQ(back.ParseExifXML(doc.SerializeExifXML()), 0);
    EXPECT_EQ(back.Tags(), doc.Tags());

    // Characters XML cannot carry are left out; everything else survives.
    doc.AddExifData(4, QStringLiteral("x\x01y\x1F") + QChar(0xFFFE) + QStringLiteral("写真😀"));
    ASSERT_EQ(back.ParseExifXML(doc.SerializeExifXML()), 0);
    EXPECT_EQ(back.Tags().at(4), QStringLiteral("xy写真😀"));

    // A writer that keeps its document gets every text as a reader of the file
    // gets it back, without reading the file.
    doc.AddExifData(22,
        QStringLiteral("2005:03:"
                       "07 10:11:12"));
    doc.AddExifData(6, QString(120, u'a') + QChar(0xDC00) + QStringLiteral("写真写真"));
    ASSERT_EQ(back.ParseExifXML(doc.SerializeExifXML()), 0);
    for (const auto& [no, text] : doc.Tags()) {
        for (const int buffer : {0, kExifTextBuffer}) {
            QString kept, read;
            EXPECT_EQ(doc.GetStoredExifData(no, &kept, buffer), back.GetStrExifData(no, &read, buffer));
            EXPECT_EQ(kept, read) << "tag " << no << ", buffer " << buffer;
        }
    }
    QString missing = QStringLiteral("stale");
    EXPECT_EQ(doc.GetStoredExifData(3, &missing), 1);
    EXPECT_EQ(missing, QString());
}

TEST(ExifXmlFile, WriteReplacesThroughATemporaryFile)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("exifxml"));
    const QString path = dir + QStringLiteral("/1.xml");
    ExifXmlDocument doc;
    doc.AddExifData(1, QStringLiteral("first"));
    ASSERT_TRUE(doc.WriteExifXML(path));
    doc.UpdateExifData(1, QStringLiteral("second"));
    ASSERT_TRUE(doc.WriteExifXML(path));
    ExifXmlDocument back;
    ASSERT_EQ(back.ReadExifXML(path), 0);
    EXPECT_EQ(back.Tags().at(1), QStringLiteral("second"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("1.xml")});
    // A folder that is missing: no file, an error.
    EXPECT_FALSE(doc.WriteExifXML(dir + QStringLiteral("/missing/2.xml")));
    EXPECT_EQ(back.ReadExifXML(dir + QStringLiteral("/missing/2.xml")), 1);
}

TEST(ExifXmlFile, RefusedFiles)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"other root", "<Exif version=\"1\"><Tag no=\"1\">a</Tag></Exif>"},
        {"later version", "<OrrindaExif version=\"2\"><Tag no=\"1\">a</Tag></OrrindaExif>"},
        {"no version", "<OrrindaExif><Tag no=\"1\">a</Tag></OrrindaExif>"},
        {"tag 29", "<OrrindaExif version=\"1\"><Tag no=\"29\">a</Tag></OrrindaExif>"},
        {"tag 0", "<OrrindaExif version=\"1\"><Tag no=\"0\">a</Tag></OrrindaExif>"},
        {"tag text", "<OrrindaExif version=\"1\"><Tag no=\"x\">a</Tag></OrrindaExif>"},
        {"nested", "<OrrindaExif version=\"1\"><Tag no=\"1\">a<b/></Tag></OrrindaExif>"},
        {"truncated", "<OrrindaExif version=\"1\"><Tag no=\"1\">a</Tag>"},
        {"entity",
            "<!DOCTYPE r [<!ENTITY e \"x\">]><OrrindaExif version=\"1\"><Tag "
            "no=\"1\">&e;</Tag></OrrindaExif>"},
        {"two roots", "<OrrindaExif version=\"1\"/><OrrindaExif version=\"1\"/>"},
        {"too large",
            "<OrrindaExif version=\"1\"><Tag no=\"1\">" + QByteArray(kExifXmlMaxFileSize, 'a')
                + "</Tag></OrrindaExif>"},
    };
    for (const auto& [name, bytes] : cases) {
        ExifXmlDocument doc;
        doc.AddExifData(2, QStringLiteral("kept?"));
        EXPECT_NE(doc.ParseExifXML(bytes), 0) << name;
        EXPECT_TRUE(doc.Tags().empty()) << name;
    }
    // Unknown elements of the root are passed over; a repeated tag keeps its last text.
    ExifXmlDocument doc;
    ASSERT_EQ(doc.ParseExifXML("<OrrindaExif version=\"1\"><Note>x</Note><Tag no=\"3\">a</Tag>"
                               "<Tag no=\"3\">b</Tag><Tag no=\"4\"/></OrrindaExif>"),
        0);
    EXPECT_EQ(doc.Tags(), (std::map<int, QString>{{3, "b"}, {4, ""}}));
}

TEST(ExifXmlFile, ReadersGetAtMost127Cp932Bytes)
{
    ExifXmlDocument doc;
    const QString ascii(200, u'a');
    // 126 single bytes, then a double-byte character that would make 128.
    const QString mixed = QString(126, u'b') + QStringLiteral("写真");
    doc.AddExifData(1, ascii);
    doc.AddExifData(2, mixed);
    QString text = QStringLiteral("stale");
    ASSERT_EQ(doc.GetStrExifData(1, &text), 0);
    EXPECT_EQ(text, QString(127, u'a'));
    ASSERT_EQ(doc.GetStrExifData(2, &text), 0);
    EXPECT_EQ(text, QString(126, u'b'));
    ASSERT_EQ(doc.GetStrExifData(1, &text, 0), 0);
    EXPECT_EQ(text, ascii);
    EXPECT_EQ(doc.GetStrExifData(3, &text), 1);
    EXPECT_EQ(text, QString());
}

TEST(ExifXmlFile, DisplayTextsOfCodedValues)
{
    struct Case {
        int id, value;
        const char* text; // null: none
    };
    const Case cases[] = {
        {15, 1, "マニュアル"},
        {15, 9, nullptr},
        {33, 5, "分割測光"},
        {33, 255, "その他"},
        {35, 21, "D65"},
        {35, 5, nullptr},
        {37, 0, "発光せず"},
        {37, 0x19, "発光(自動)"},
        {37, 0x5F, "発光(自動、反射光検出、赤目軽減)"},
        {37, 0x20, "フラッシュ機能なし"},
        {37, -1, nullptr},
        {54, 2, "単板カラーセンサ"},
        {54, 6, nullptr},
        {16, 1, nullptr},
    };
    for (const Case& c : cases) {
        QString text = QStringLiteral("stale");
        EXPECT_EQ(ExifXmlDocument::CnvExifVal2Str(c.id, c.value, &text), c.text != nullptr)
            << c.id << " " << c.value;
        EXPECT_EQ(text, c.text ? QString::fromUtf8(c.text) : QString());
    }
}

} // namespace
