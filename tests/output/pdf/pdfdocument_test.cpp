// The PDF writer: the whole file of a one-picture document byte for byte, the
// page sizes, the numbering over several pages, the hex texts, a document
// without pages, and a file that cannot be written. Files are checked with
// qpdf as well.
#include "output/pdf/pdfconversion.h"
#include "output/pdf/pdfdocument.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

QByteArray Jpeg(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    const QByteArray jpeg = EncodePdfJpeg(image, 24, 100);
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8"));
    return jpeg;
}

PdfImageInfo Picture(
    const QByteArray& data, int pixelWidth, int pixelHeight, int widthPt, int heightPt, int bits)
{
    PdfImageInfo info;
    info.data = data;
    info.length = qint32(data.size());
    info.pixelWidth = pixelWidth;
    info.pixelHeight = pixelHeight;
    info.width = widthPt;
    info.height = heightPt;
    info.bits = qint16(bits);
    return info;
}

// The creation date is the one part that changes from run to run.
QByteArray WithoutDate(QByteArray file, QByteArray* date)
{
    static const QRegularExpression re(QStringLiteral("\\(D:([^)]*)\\)"));
    const auto m = re.match(QString::fromLatin1(file));
    if (m.hasMatch()) {
        *date = m.captured(1).toLatin1();
        file.replace(m.capturedStart(1), m.capturedLength(1), "DATE");
    }
    return file;
}

QString RunTool(const QString& program, const QStringList& args, int* exitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        *exitCode = -1;
        return {};
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

// The fixed objects 1 to 18 as a one-picture document with the title "AB"
// writes them, each object's text on its own.
std::vector<QByteArray> FixedObjects(int pages, bool images, const QByteArray& kidsOfPages,
    const QByteArray& documentKids, const QByteArray& parentTreeNums, int openAction)
{
    std::vector<QByteArray> o(19);
    o[1] = "1 0 obj\r\n<<\n/Creator <FEFF001B6A61001B>\r\n/CreationDate (D:DATE)\r\n"
           "/Producer <FEFF001B6A61001B>\r\n/Title <FEFF001B6A61001B00410042>\r\n/Subject "
           "<FEFF001B6A61001B>\r\n"
           "/Author <FEFF001B6A61001B>\r\n/Keywords <FEFF001B6A61001B>\r\n>>\nendobj\r\n";
    o[2] = images ? "2 0 obj\r\n[ /PDF /Text /ImageB /ImageC ]\r\nendobj\r\n"
                  : "2 0 obj\r\n[ /PDF /Text ]\r\nendobj\r\n";
    o[3] = "3 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages 4 0 R\r\n/StructTreeRoot 16 0 R\r\n"
           "/MarkInfo << /Marked true >>\r\n/OpenAction [ "
        + QByteArray::number(openAction)
        + " 0 R /Fit ]\r\n/DefaultGray [/CalGray\r\n<<\r\n/WhitePoint [0.9643 1 0.8251 ]\r\n/Gamma "
          "1.9002\r\n>>\r\n]"
          "\r\n/DefaultRGB [/CalRGB\r\n<<\r\n/WhitePoint [0.9643 1 0.8251 ]\r\n/Gamma [1.9002 1.9002 1.9002 "
          "]\r\n"
          "/Matrix [0.5347 0.2919 0.0252 0.3 0.653 0.1177 0.129 0.055 0.6812 "
          "]\r\n>>\r\n]\r\n>>\r\nendobj\r\n";
    o[4] = "4 0 obj\r\n<<\r\n/Type /Pages\r\n/Kids [ " + kidsOfPages + "]\r\n/Count "
        + QByteArray::number(pages) + "\r\n>>\r\nendobj\r\n";
    const char* names[] = {"#82l#82r#96#BE#92#A9", "@#82l#82r#96#BE#92#A9", "#82l#82r#83S#83V#83b#83N"};
    const char* encodings[] = {"90ms-RKSJ-H", "90ms-RKSJ-V", "90ms-RKSJ-H"};
    const int resources[] = {0, 4, 1};
    const char* flags[] = {"7", "7", "5"};
    const char* boxes[] = {"[ -250 -140 600 860 ]", "[ -250 -136 600 864 ]", "[ -250 -140 600 860 ]"};
    const char* metrics[] = {"/CapHeight 860\r\n/XHeight 602\r\n/Ascent 860\r\n/Descent -140\r\n",
        "/CapHeight 864\r\n/XHeight 604\r\n/Ascent 864\r\n/Descent -136\r\n",
        "/CapHeight 860\r\n/XHeight 602\r\n/Ascent 860\r\n/Descent -140\r\n"};
    const char* panose[]
        = {"010502020609000000000000", "010502020609000000000000", "0805020B0609000000000000"};
    for (int f = 0; f < 3; ++f) {
        const int n = 5 + 3 * f;
        const QByteArray name = names[f];
        o[n] = QByteArray::number(n) + " 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /Type0\r\n/Name /F"
            + QByteArray::number(resources[f]) + "\r\n/BaseFont /" + name + "\r\n/DescendantFonts [ "
            + QByteArray::number(n + 1) + " 0 R ]\r\n/Encoding /" + encodings[f] + "\r\n>>\r\nendobj\r\n";
        o[n + 1] = QByteArray::number(n + 1)
            + " 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /CIDFontType2\r\n/BaseFont /" + name
            + "\r\n/WinCharSet 128 /FontDescriptor " + QByteArray::number(n + 2)
            + " 0 R\r\n/CIDSystemInfo\r\n<<\r\n/Registry(Adobe)\r\n/Ordering(Japan1)\r\n/Supplement "
              "2\r\n>>\r\n"
              "/DW 1000\r\n/W [\r\n231 389 500\r\n631 631 500\r\n]\r\n>>\r\nendobj\r\n";
        o[n + 2] = QByteArray::number(n + 2) + " 0 obj\r\n<<\r\n/Type /FontDescriptor\r\n/FontName /" + name
            + "\r\n/Flags " + flags[f] + "\r\n/FontBBox " + boxes[f]
            + "\r\n/MissingWidth 500\r\n/StemV 91\r\n/StemH 91\r\n/ItalicAngle 0\r\n" + metrics[f]
            + "/Leading 0\r\n/MaxWidth 1000\r\n/AvgWidth 500\r\n/Style\r\n<< /Panose <" + panose[f]
            + "> >>\r\n>>\r\nendobj\r\n";
    }
    o[14] = "14 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /TrueType\r\n/Name /F2\r\n/BaseFont /TimesNewRoman\r\n"
            "/Encoding /WinAnsiEncoding\r\n>>\r\nendobj\r\n";
    o[15] = "15 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /TrueType\r\n/Name /F3\r\n/BaseFont /Arial\r\n"
            "/Encoding /WinAnsiEncoding\r\n>>\r\nendobj\r\n";
    o[16] = "16 0 obj\r\n<<\r\n/Type /StructTreeRoot\r\n/ParentTree 18 0 R\r\n/K [ 17 0 R "
            "]\r\n>>\r\nendobj\r\n";
    o[17] = "17 0 obj\r\n<<\r\n/Type /StructElem\r\n/S /Document\r\n/P 16 0 R\r\n/K [ " + documentKids
        + "]\r\n>>\r\nendobj\r\n";
    o[18] = "18 0 obj\r\n<<\r\n/Nums [ " + parentTreeNums + "]\r\n>>\r\nendobj\r\n";
    return o;
}

class PdfDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override { m_dir = testsupport::MakeTempDir(QStringLiteral("pdf")); }
    QString m_dir;
};

TEST_F(PdfDocumentTest, AOnePictureDocumentIsWrittenByteForByte)
{
    const QByteArray jpeg = Jpeg(1000, 500, qRgb(200, 40, 10));
    CPdfPageSource source;
    source.SetPixelSize(1000, 500, 100);
    source.AddImage(Picture(jpeg, 1000, 500, 720, 360, 24));
    CPdfDocument doc;
    doc.SetTitle(QStringLiteral("AB"));
    ASSERT_EQ(doc.AddPage(source), 1);
    EXPECT_EQ(doc.LastObjectNumber(), 23u);
    const QString path = m_dir + QStringLiteral("/one.pdf");
    ASSERT_EQ(doc.SaveAs(path), 1);

    QByteArray date;
    const QByteArray actual = testsupport::ReadBytes(path);
    (void)WithoutDate(actual, &date);
    // The local time with the whole hours of its distance from UTC, always "+".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}\\+\\d\\d'00'$"))
                    .match(QString::fromLatin1(date))
                    .hasMatch())
        << date.constData();
    EXPECT_EQ(date.mid(15, 2).toInt(), std::abs(QDateTime::currentDateTime().offsetFromUtc()) / 3600);

    std::vector<QByteArray> o = FixedObjects(1, true, "19 0 R ", "23 0 R ", "0 21 0 R ", 19);
    o.resize(24);
    o[1].replace("DATE", date);
    o[19] = "19 0 obj\r\n<<\r\n/Type /Page\r\n/Parent 4 0 R\r\n/Resources <<\r\n/Font <<\r\n/F0 5 0 R\r\n/F4 "
            "8 0 R\r\n"
            "/F1 11 0 R\r\n/F2 14 0 R\r\n/F3 15 0 R\r\n>>\r\n/XObject <<\r\n/im0 22 0 R\r\n>>\r\n/ProcSet 2 "
            "0 R\r\n"
            ">>\r\n/Contents [ 20 0 R ]\r\n/MediaBox [ 0 0 720 360 ]\r\n/StructParents 0\r\n>>\r\nendobj\r\n";
    const QByteArray figure = "/Figure << /MCID 0 >>\rBDC\rq\r720 0 0 360 0 0 cm\r/im0 Do\rQ\rEMC\r";
    o[20] = "20 0 obj\r\n<<\r\n/Length " + QByteArray::number(figure.size()) + "\r\n>>\rstream\r\n" + figure
        + "endstream\r\nendobj\r\n";
    o[21] = "21 0 obj\r\n[ 23 0 R ]\r\nendobj\r\n";
    o[22] = "22 0 obj\r\n<<\r\n/Type /XObject\r\n/Subtype /Image\r\n/Name /im0\r\n/Filter "
            "/DCTDecode\r\n/Width 1000\r\n"
            "/Height 500\r\n/BitsPerComponent 8\r\n/ColorSpace /DeviceRGB\r\n/Length "
        + QByteArray::number(jpeg.size()) + "\r\n>>\r\nstream\r\n" + jpeg + "\rendstream\r\nendobj\r\n";
    o[23] = "23 0 obj\r\n<<\r\n/Type /StructElem\r\n/S /Figure\r\n/P 17 0 R\r\n/K [ 0 ]\r\n/Pg 19 0 R\r\n"
            "/T <FEFF56F3>\r\n/Alt <FEFF56F3>\r\n/Lang <>\r\n>>\r\nendobj\r\n";

    QByteArray expected = "%PDF-1.4\r\n";
    std::vector<qint64> offsets(24, 0);
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 22, 23, 18, 21}) {
        offsets[size_t(n)] = expected.size();
        expected += o[size_t(n)];
    }
    const qint64 xref = expected.size();
    expected += "xref\r\n0 24\r\n0000000000 65535 f\r\n";
    for (int n = 1; n <= 23; ++n) {
        const QByteArray entry
            = QByteArray::number(offsets[size_t(n)]).rightJustified(10, '0') + " 00000 n\r\n";
        ASSERT_EQ(entry.size(), 20);
        expected += entry;
    }
    expected += "trailer\r\n<<\r\n/Size 24\r\n/Root 3 0 R\r\n/Info 1 0 R\r\n>>\r\nstartxref\r\n"
        + QByteArray::number(xref) + "\r\n%%EOF\r\n";
    EXPECT_EQ(offsets[1], 10);
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << "first difference at byte " << i << ": "
                                          << actual.mid(qMax<qsizetype>(0, i - 40), 80).toStdString();

    int rc = 0;
    const QString check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &rc);
    EXPECT_EQ(rc, 0) << check.toStdString();
    EXPECT_TRUE(check.contains(QStringLiteral("No syntax or stream encoding errors"))) << check.toStdString();
}

TEST_F(PdfDocumentTest, PagesTakeTheirSizeFromPixelsAndResolutionWithinTheLimits)
{
    const struct {
        int width, height, dpi;
        int widthPt, heightPt;
    } cases[] = {
        {1000, 500, 100, 720, 360},
        {20, 20, 100, 72, 72}, // the lower limit
        {6000, 6000, 72, 3240, 3240}, // the upper limit
        {1099, 1099, 100, 791, 791}, // rounded to the nearest point
        {144, 216, 0, 144, 216}, // no resolution: 72 dots per inch
        {144, 216, -5, 144, 216},
    };
    for (const auto& c : cases) {
        CPdfPageSource source;
        source.SetPixelSize(c.width, c.height, c.dpi);
        CPdfDocument doc;
        ASSERT_EQ(doc.AddPage(source), 1);
        EXPECT_EQ(doc.LastObjectNumber(), 21u) << "a page without picture takes three numbers";
        const QString path = m_dir + QStringLiteral("/size%1.pdf").arg(c.width);
        ASSERT_EQ(doc.SaveAs(path), 1);
        const QByteArray file = testsupport::ReadBytes(path);
        const QByteArray box = "/MediaBox [ 0 0 " + QByteArray::number(c.widthPt) + " "
            + QByteArray::number(c.heightPt) + " ]";
        EXPECT_TRUE(file.contains(box)) << c.width << "x" << c.height << " at " << c.dpi;
        // A page without picture: an empty XObject dictionary, an empty stream,
        // and a procedure set without images.
        EXPECT_TRUE(file.contains("/XObject <<\r\n>>\r\n"));
        EXPECT_TRUE(file.contains("20 0 obj\r\n<<\r\n/Length 0\r\n>>\rstream\r\nendstream\r\nendobj\r\n"));
        EXPECT_TRUE(file.contains("2 0 obj\r\n[ /PDF /Text ]\r\nendobj\r\n"));
    }
}

TEST_F(PdfDocumentTest, ImagesAreNamedOverTheFileAndEachPageKeepsItsOwnMarks)
{
    const QByteArray jpeg = Jpeg(40, 20, qRgb(0, 90, 200));
    CPdfDocument doc;
    for (int k = 0; k < 3; ++k) {
        CPdfPageSource source;
        source.SetPixelSize(400, 200, 72);
        source.AddImage(Picture(jpeg, 40, 20, 401, 201, 24));
        EXPECT_EQ(doc.AddPage(source), k + 1);
    }
    EXPECT_EQ(doc.LastObjectNumber(), 33u);
    const QString path = m_dir + QStringLiteral("/three.pdf");
    ASSERT_EQ(doc.SaveAs(path), 1);
    const QByteArray file = testsupport::ReadBytes(path);
    for (int k = 0; k < 3; ++k) {
        const QByteArray page = QByteArray::number(19 + 5 * k), contents = QByteArray::number(20 + 5 * k),
                         mcids = QByteArray::number(21 + 5 * k), image = QByteArray::number(22 + 5 * k),
                         element = QByteArray::number(23 + 5 * k), name = "/im" + QByteArray::number(k);
        EXPECT_TRUE(file.contains(page + " 0 obj\r\n<<\r\n/Type /Page\r\n")) << k;
        EXPECT_TRUE(file.contains("/XObject <<\r\n" + name + " " + image + " 0 R\r\n>>")) << k;
        EXPECT_TRUE(file.contains("/Contents [ " + contents + " 0 R ]")) << k;
        EXPECT_TRUE(file.contains("/StructParents " + QByteArray::number(k) + "\r\n")) << k;
        EXPECT_TRUE(
            file.contains(image + " 0 obj\r\n<<\r\n/Type /XObject\r\n/Subtype /Image\r\n/Name " + name))
            << k;
        // Every page's figure is its first marked item.
        const QByteArray figure
            = "/Figure << /MCID 0 >>\rBDC\rq\r401 0 0 201 0 0 cm\r" + name + " Do\rQ\rEMC\r";
        EXPECT_TRUE(file.contains(contents + " 0 obj\r\n<<\r\n/Length " + QByteArray::number(figure.size())
            + "\r\n>>\rstream\r\n" + figure + "endstream"))
            << k;
        EXPECT_TRUE(file.contains(element
            + " 0 obj\r\n<<\r\n/Type /StructElem\r\n/S /Figure\r\n/P 17 0 R\r\n/K [ 0 ]\r\n/Pg " + page
            + " 0 R\r\n"))
            << k;
        EXPECT_TRUE(file.contains(mcids + " 0 obj\r\n[ " + element + " 0 R ]\r\nendobj\r\n")) << k;
    }
    EXPECT_TRUE(file.contains("/Kids [ 19 0 R 24 0 R 29 0 R ]\r\n/Count 3\r\n"));
    EXPECT_TRUE(file.contains("/S /Document\r\n/P 16 0 R\r\n/K [ 23 0 R 28 0 R 33 0 R ]\r\n"));
    EXPECT_TRUE(file.contains("/Nums [ 0 21 0 R 1 26 0 R 2 31 0 R ]"));
    EXPECT_TRUE(file.contains("/OpenAction [ 19 0 R /Fit ]"));
    EXPECT_TRUE(file.contains("2 0 obj\r\n[ /PDF /Text /ImageB /ImageC ]\r\nendobj\r\n"));
    EXPECT_EQ(file.count("/Subtype /Type0"), 3) << "each font once, however many pages";
    EXPECT_EQ(file.count("/Subtype /TrueType"), 2);
    EXPECT_TRUE(file.contains("xref\r\n0 34\r\n0000000000 65535 f\r\n"));
    EXPECT_TRUE(file.contains("/Size 34\r\n/Root 3 0 R\r\n/Info 1 0 R\r\n"));

    int rc = 0;
    const QString check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &rc);
    EXPECT_EQ(rc, 0) << check.toStdString();
    const QString info = RunTool(QStringLiteral("pdfinfo"), {path}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Tagged:\\s+yes")))) << info.toStdString();
}

TEST_F(PdfDocumentTest, TextsAreWrittenAsTheirUtf16CodeUnits)
{
    const struct {
        QString text;
        QByteArray hex;
    } cases[] = {
        {QString(), QByteArray()}, {QStringLiteral("図"), "56F3"}, {QStringLiteral("AB"), "00410042"},
        {QStringLiteral("写真 2026"), "5199771F00200032003000320036"}, {QStringLiteral("①～"), "2460FF5E"},
        {QString::fromUtf8("\xF0\x9F\x93\xB7"), "D83DDCF7"}, // outside code page 932: kept, never "?"
    };
    for (const auto& c : cases)
        EXPECT_EQ(PdfHexText(c.text), c.hex) << c.text.toStdString();

    CPdfPageSource source;
    source.SetPixelSize(100, 100, 72);
    CPdfDocument doc;
    doc.AddPage(source);
    doc.SetTitle(QStringLiteral("古い"));
    doc.SetTitle(QStringLiteral("旅"));
    doc.SetKeywords(QStringLiteral("海"));
    doc.SetCreator(QStringLiteral("AB"));
    doc.SetAuthor(QStringLiteral("図"));
    const QString path = m_dir + QStringLiteral("/info.pdf");
    ASSERT_EQ(doc.SaveAs(path), 1);
    const QByteArray file = testsupport::ReadBytes(path);
    EXPECT_TRUE(file.contains("/Creator <FEFF001B6A61001B00410042>\r\n"));
    EXPECT_TRUE(file.contains("/Title <FEFF001B6A61001B65C5>\r\n")) << "a later call replaces the value";
    EXPECT_TRUE(file.contains("/Keywords <FEFF001B6A61001B6D77>\r\n"));
    EXPECT_TRUE(file.contains("/Author <FEFF001B6A61001B56F3>\r\n"));
    EXPECT_TRUE(file.contains("/Subject <FEFF001B6A61001B>\r\n/Author"));
    int rc = 0;
    const QString info = RunTool(QStringLiteral("pdfinfo"), {path}, &rc);
    EXPECT_EQ(rc, 0);
    // Readers skip the language escape and show the text itself.
    EXPECT_TRUE(info.contains(QStringLiteral("旅"))) << info.toStdString();
}

TEST_F(PdfDocumentTest, ADocumentWithoutPagesWritesNothing)
{
    CPdfDocument doc;
    doc.SetTitle(QStringLiteral("空"));
    const QString path = m_dir + QStringLiteral("/empty.pdf");
    EXPECT_EQ(doc.SaveAs(path), 0);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(doc.LastObjectNumber(), 18u);
}

// A folder that refuses new entries: for root (who may write anywhere) an
// immutable folder, for anyone else one without write permission.
class LockedFolder
{
public:
    explicit LockedFolder(const QString& dir)
        : m_dir(dir)
    {
        m_ok = ::geteuid() == 0 ? SetImmutable(true) : ::chmod(QFile::encodeName(dir).constData(), 0555) == 0;
    }
    ~LockedFolder()
    {
        if (::geteuid() == 0)
            SetImmutable(false);
        else
            ::chmod(QFile::encodeName(m_dir).constData(), 0755);
    }
    bool ok() const { return m_ok; }

private:
    bool SetImmutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_dir).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        bool done = false;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
        return done;
    }
    QString m_dir;
    bool m_ok = false;
};

TEST_F(PdfDocumentTest, AFileThatCannotBeWrittenLeavesTheOldFileWhole)
{
    const QString folder = m_dir + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/old.pdf");
    const QByteArray old = "%PDF-1.4 an older file\n";
    ASSERT_TRUE(testsupport::WriteBytes(path, old));
    CPdfPageSource source;
    source.SetPixelSize(100, 100, 72);
    source.AddImage(Picture(Jpeg(10, 10, qRgb(1, 2, 3)), 10, 10, 10, 10, 24));
    CPdfDocument doc;
    doc.AddPage(source);
    {
        LockedFolder lock(folder);
        if (!lock.ok())
            GTEST_SKIP() << "this file system cannot lock a folder";
        EXPECT_EQ(doc.SaveAs(path), -1);
    }
    EXPECT_EQ(testsupport::ReadBytes(path), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.pdf")})
        << "no partial file is left";
    // The same document written where it can be replaces the file whole.
    EXPECT_EQ(doc.SaveAs(path), 1);
    EXPECT_TRUE(testsupport::ReadBytes(path).startsWith("%PDF-1.4\r\n1 0 obj\r\n"));
}

TEST_F(PdfDocumentTest, APictureBeyondThePageLimitsIsWholeOnItsPage)
{
    // A grey picture with a band of its own colour along each edge, a fifth of
    // its side; a page that cut the picture would lose a band.
    const QColor left(220, 30, 30), right(30, 200, 30), top(30, 30, 220), bottom(230, 220, 20);
    auto write = [&](int w, int h) {
        QImage image(w, h, QImage::Format_RGB888);
        image.fill(QColor(128, 128, 128));
        // 72 dots per inch: a point a pixel.
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        QPainter p(&image);
        p.fillRect(0, 0, w / 5, h, left);
        p.fillRect(w - w / 5, 0, w / 5, h, right);
        p.fillRect(0, 0, w, h / 5, top);
        p.fillRect(0, h - h / 5, w, h / 5, bottom);
        p.end();
        const QString path = m_dir + QStringLiteral("/band%1x%2.jpg").arg(w).arg(h);
        EXPECT_TRUE(image.save(path, "JPEG", 95));
        return path;
    };
    // The page in points, and the picture drawn on it from its lower left
    // corner: a picture beyond the upper limit is brought down whole by one
    // factor; a side below the lower limit gets a larger page, the picture
    // keeping its own size. A reduction takes pixels and resolution alike: the
    // size in points stays.
    const struct {
        int w, h;
        double scale;
        int mediaW, mediaH, picW, picH;
    } cases[] = {
        {4000, 3000, 1.0, 3240, 2430, 3240, 2430},
        {3000, 4000, 1.0, 2430, 3240, 2430, 3240},
        {4000, 3000, 0.5, 3240, 2430, 3240, 2430},
        {8000, 2000, 0.25, 3240, 810, 3240, 810},
        {80, 60, 1.0, 80, 72, 80, 60},
        {60, 40, 1.0, 72, 72, 60, 40},
        {100, 200, 0.5, 100, 200, 100, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.scale);
        CPdfDocument doc;
        AddPicturePage(doc, 0, write(c.w, c.h), c.scale, false);
        const QString pdf = m_dir + QStringLiteral("/whole.pdf");
        ASSERT_EQ(doc.SaveAs(pdf), 1);
        const QByteArray file = testsupport::ReadBytes(pdf);
        EXPECT_TRUE(file.contains(
            "/MediaBox [ 0 0 " + QByteArray::number(c.mediaW) + " " + QByteArray::number(c.mediaH) + " ]"));
        const QRegularExpressionMatch drawn
            = QRegularExpression(QStringLiteral("q\r(\\d+) 0 0 (\\d+) (\\d+) (\\d+) cm\r"))
                  .match(QString::fromLatin1(file));
        ASSERT_TRUE(drawn.hasMatch());
        // The picture's own size in points may run a point or two over its
        // page's, as it always has.
        EXPECT_NEAR(drawn.captured(1).toInt(), c.picW, 2);
        EXPECT_NEAR(drawn.captured(2).toInt(), c.picH, 2);
        EXPECT_EQ(drawn.captured(3).toInt(), 0);
        EXPECT_EQ(drawn.captured(4).toInt(), 0);
        const QString png = m_dir + QStringLiteral("/whole");
        QFile::remove(png + QStringLiteral(".png"));
        int rc = 0;
        // Drawn 400 pixels on its longer side, whatever its size in points.
        RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-scale-to"), QStringLiteral("400"),
                QStringLiteral("-singlefile"), pdf, png},
            &rc);
        ASSERT_EQ(rc, 0);
        const QImage page(png + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull());
        EXPECT_NEAR(double(page.width()) / page.height(), double(c.mediaW) / c.mediaH, 0.02);
        // The picture's place on the rendered page, from its lower left corner.
        const double pw = double(c.picW) / c.mediaW * page.width();
        const double ph = double(c.picH) / c.mediaH * page.height();
        const double top0 = page.height() - ph;
        // Every edge band is on the page, at the picture's edge, in the
        // picture's own proportions.
        auto near = [&](double fx, double fy, const QColor& want) {
            const QColor got = page.pixelColor(int(fx * (pw - 1)), int(top0 + fy * (ph - 1)));
            const int d = std::abs(got.red() - want.red()) + std::abs(got.green() - want.green())
                + std::abs(got.blue() - want.blue());
            EXPECT_LT(d, 60) << fx << "," << fy << " is " << got.name().toStdString() << " not "
                             << want.name().toStdString();
        };
        near(0.1, 0.5, left);
        near(0.9, 0.5, right);
        near(0.5, 0.1, top);
        near(0.5, 0.9, bottom);
        near(0.5, 0.5, QColor(128, 128, 128));
        // Where the page is larger than the picture, it stays blank.
        if (c.picW < c.mediaW) {
            EXPECT_EQ(page.pixelColor(page.width() - 2, page.height() / 2), QColor(Qt::white));
        }
        if (c.picH < c.mediaH) {
            EXPECT_EQ(page.pixelColor(page.width() / 2, 1), QColor(Qt::white));
        }
    }
}

// A long, thin picture keeps its shape: its short side gets a page of the
// lowest height, and the picture is drawn at its own size, not stretched to it.
TEST_F(PdfDocumentTest, AThinPictureKeepsItsShapeOnALargerPage)
{
    const struct {
        int w, h;
        int mediaW, mediaH, picW, picH;
    } cases[] = {
        {1000, 20, 1000, 72, 1000, 20},
        {20, 1000, 72, 1000, 20, 1000},
        {5000, 40, 3240, 72, 3240, 26}, // also too long: brought down by one factor first
        {30, 30, 72, 72, 30, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const QByteArray jpeg = Jpeg(c.w, c.h, qRgb(0, 90, 200));
        CPdfPageSource source;
        source.SetPixelSize(c.w, c.h, 72);
        source.AddImage(Picture(jpeg, c.w, c.h, c.w, c.h, 24));
        CPdfDocument doc;
        ASSERT_EQ(doc.AddPage(source), 1);
        const QString path = m_dir + QStringLiteral("/thin.pdf");
        ASSERT_EQ(doc.SaveAs(path), 1);
        const QByteArray file = testsupport::ReadBytes(path);
        EXPECT_TRUE(file.contains(
            "/MediaBox [ 0 0 " + QByteArray::number(c.mediaW) + " " + QByteArray::number(c.mediaH) + " ]"));
        EXPECT_TRUE(file.contains(
            "q\r" + QByteArray::number(c.picW) + " 0 0 " + QByteArray::number(c.picH) + " 0 0 cm\r/im0 Do"));
        // The picture's proportions on the page are its own.
        EXPECT_NEAR(double(c.picW) / c.picH, double(c.w) / c.h, 0.02 * c.w / c.h);
    }
}

} // namespace
