// The PDF conversion run as the user runs it: the data pane's command, the size
// question, the save dialog and the conversion window, offscreen; the files are
// checked with qpdf and poppler's tools. Then the document information and the
// annotations over several items, and a target that cannot be written.
#include "browser/datapane/folderfixture.h"
#include "output/pdf/dlgimagesize.h"
#include "output/pdf/dlgpdfconvert.h"
#include "output/pdf/pdfconversion.h"
#include "output/pdf/pdfmakerservice.h"
#include "shell/mainframe/commandids.h"
#include "store/records/annotationline.h"
#include "store/records/siderows.h"
#include "support/urlcatcher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <png.h>
#include <sys/ioctl.h>
#include <tiffio.h>
#include <unistd.h>

namespace {

// Runs a command line tool to its end and returns its standard output as text. The exit code
// becomes -1 if the tool does not start, crashes or takes longer than two minutes, so a caller
// that expects 0 notices all of these.
QString RunTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    // Only what the tool prints as its result: poppler warns on its error
    // channel about the fonts' language data, which the files only name.
    p.start(program, args);
    const bool done = p.waitForFinished(120000);
    if (exitCode)
        *exitCode = done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// An 8-bit grey PNG written with libpng and no pHYs chunk: a picture without a
// stored resolution.
bool WriteGreyPng(const QString& path, int width, int height)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point. A failure in one of the calls below
    // therefore lands in this branch, which frees the structures and closes the file before
    // returning false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_GRAY,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // At 8 bits and one grey channel a pixel is one byte, so a row needs exactly width bytes.
    std::vector<png_byte> row(static_cast<size_t>(width));
    // A diagonal ramp that wraps after 255: the pixel at (299, 199) gets 498 % 256 = 242.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            row[size_t(x)] = png_byte((x + y) % 256);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only at the close, so its result decides whether the
    // picture counts as written.
    return std::fclose(f) == 0;
}

// The bilevel test picture: black where this is true.
bool BlackAt(int x, int y)
{
    // Joins a scattered pattern, blocks of 64 by 48 and the diagonal. (10, 0) is black because its
    // block sum is 0, while (64, 0) is white: 448 % 97 = 60, its block sum is 1, and x differs
    // from y. The writer and the final pixel comparison share this function, so they must agree on
    // it.
    return ((x * 7 + y * 13) % 97) < 23 || ((x / 64 + y / 48) % 5 == 0) || x == y;
}

// A 1-bit TIFF of libtiff's default strips (many rows of strips), at a resolution.
bool WriteBilevelTiff(const QString& path, int width, int height, float dpi)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    // With this photometric a 0 bit is white and a 1 bit black, which is why rows start cleared
    // and black pixels set bits.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // The default strip size is worked out from the width, bits and samples, so those tags have to
    // be set before this call.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Rounds up to whole bytes: 1700 pixels take 213 bytes, and the four spare bits at the end
    // stay 0.
    std::vector<unsigned char> row(static_cast<size_t>((width + 7) / 8));
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        std::fill(row.begin(), row.end(), 0);
        // The leftmost pixel is the highest bit of its byte: x = 10 goes into byte 1 with the mask
        // 0x80 >> 2 = 0x20.
        for (int x = 0; x < width; ++x)
            if (BlackAt(x, y))
                row[size_t(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
        // The call returns 1 on success. Any other result ends the loop, and the file is still
        // closed below.
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

// A folder that refuses new entries: for root an immutable folder, for anyone
// else one without write permission.
class LockedFolder
{
public:
    explicit LockedFolder(const QString& dir)
        : m_dir(dir)
    {
        // Root is not held back by permission bits, so it needs the immutable flag. For other
        // users mode 0555 leaves reading and searching but denies creating, renaming and deleting
        // entries.
        m_ok = ::geteuid() == 0 ? SetImmutable(true) : ::chmod(QFile::encodeName(dir).constData(), 0555) == 0;
    }
    // Lifts the lock however the scope is left, also after a skip or a failed assertion. While it
    // holds, the folder's entries could not be removed.
    ~LockedFolder()
    {
        if (::geteuid() == 0)
            SetImmutable(false);
        else
            ::chmod(QFile::encodeName(m_dir).constData(), 0755);
    }
    // False when the lock could not be set, for example on a file system without these flags. The
    // test has to ask before relying on the lock.
    bool ok() const { return m_ok; }

private:
    // Reads the current flags first and changes one bit, so the folder's other attributes survive.
    // Returns false if opening the folder, reading the flags or writing them fails.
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

// Adds a PDF service and a URL recorder to the folder display fixture. Some tests start at the
// frame's command, others call the conversion or its window directly with item numbers and paths.
class PdfConversionTest : public FolderDisplayTest
{
protected:
    void BeforeFrame() override
    {
        // Registers m_pdf as the IPdfMaker that Seam<IPdfMaker>() returns. The registration lasts
        // as long as this object.
        m_pdfSeam = std::make_unique<ScopedSeams>(SeamSet().set<IPdfMaker>(&m_pdf));
    }
    void TearDown() override
    {
        // The base is taken down first, while the service is still registered. The seam is
        // released only afterwards.
        FolderDisplayTest::TearDown();
        m_pdfSeam.reset();
    }
    // New texts for the item; its file takes the new title as the album names it.
    void Describe(ItemData& item, const QString& title, const QString& comment, const QString& creator)
    {
        // FileOf builds the path from the title, so the old path must be taken before the title
        // changes.
        const QString old = FileOf(item);
        item.Title = title;
        ASSERT_TRUE(QFile::rename(old, FileOf(item)));
        item.Comment = comment;
        item.Creator = creator;
        // The mask names the three fields changed above. A failed assertion in this helper leaves
        // the helper but does not stop the calling test.
        ASSERT_TRUE(db().UpdateItem(
            CdbDatabase::UPD_TITLE | CdbDatabase::UPD_COMMENT | CdbDatabase::UPD_CREATOR, item));
    }
    // Follows the title held in the given item, so a copy made before Describe would still give
    // the old path.
    QString FileOf(const ItemData& item) const { return m_albumDir + u'/' + item.Title + u'.' + item.Ext; }

    CPdfMakerService m_pdf;
    // Declared after m_pdf and thus destroyed before it, so the seam does not outlive the service
    // it points to.
    std::unique_ptr<ScopedSeams> m_pdfSeam;
    // Records the URLs that are to be opened, so a test can check that the finished PDF was
    // opened, or that nothing was.
    testsupport::UrlCatcher m_urls;
};

TEST_F(PdfConversionTest, TheCommandWritesOnePagePerPictureThroughBothDialogs)
{
    // A colour JPEG at 100 dots per inch, a grey PNG without resolution, a
    // bilevel TIFF at 200 in many strips, a picture whose file is gone, and a
    // document.
    QImage colour(1000, 500, QImage::Format_RGB32);
    colour.fill(qRgb(200, 60, 20));
    // 3937 dots per metre times 0.0254 is just under 100 dots per inch.
    colour.setDotsPerMeterX(3937);
    colour.setDotsPerMeterY(3937);
    ASSERT_TRUE(colour.save(m_sources + QStringLiteral("/colour.jpg"), "JPEG", 90));
    ASSERT_TRUE(WriteGreyPng(m_sources + QStringLiteral("/grey.png"), 300, 200));
    ASSERT_TRUE(WriteBilevelTiff(m_sources + QStringLiteral("/scan.tif"), 1700, 2200, 200.0f));
    ItemData jpeg = Import(m_sources + QStringLiteral("/colour.jpg"));
    ItemData png = Import(m_sources + QStringLiteral("/grey.png"));
    ItemData tiff = Import(m_sources + QStringLiteral("/scan.tif"));
    const ItemData gone = Import(Picture(QStringLiteral("gone.jpg")));
    ASSERT_EQ(jpeg.ItemType, IT_PICTURE);
    ASSERT_EQ(tiff.ItemType, IT_PICTURE);
    Describe(jpeg, QStringLiteral("夕焼け"), QStringLiteral("海 空"), QStringLiteral("撮影者"));
    Describe(png, QStringLiteral("灰色"), QStringLiteral("階調"), QStringLiteral("描画"));
    Describe(tiff, QStringLiteral("書類"), QStringLiteral("白黒"), QStringLiteral("読取"));
    // Keyed by item number because the page order is taken from the selection later. Filled after
    // Describe, so it holds the new titles and comments.
    const std::map<qint32, std::pair<QString, QString>> texts{{jpeg.ItemNo, {jpeg.Title, jpeg.Comment}},
        {png.ItemNo, {png.Title, png.Comment}}, {tiff.ItemNo, {tiff.Title, tiff.Comment}}};
    // The item stays in the database and can still be selected; only its file is missing.
    ASSERT_TRUE(QFile::remove(FileOf(gone)));
    ASSERT_TRUE(testsupport::WriteBytes(m_albumDir + QStringLiteral("/memo.txt"), "memo"));
    ItemData memo;
    memo.Title = QStringLiteral("memo");
    memo.Ext = QStringLiteral("txt");
    memo.ItemType = IT_DOCUMENT;
    memo.FolderNo = m_root.FolderNo;
    ASSERT_TRUE(db().AddItem(memo));

    Show(m_root);
    for (int i = 0; i < int(g_ItemArray.GetSize()); ++i)
        thumbs().Cell(i)->SetSelected(true);
    Settle();
    // The pages follow the order of the selection.
    std::vector<qint32> order;
    // The expected order is read from the pane itself, not assumed from the order of import. The
    // item without a file and the document are left out, as they get no page.
    for (const int index : pane().SelectedIndices()) {
        const qint32 no = g_ItemArray.GetAt(index)->Item.ItemNo;
        if (no == jpeg.ItemNo || no == png.ItemNo || no == tiff.ItemNo)
            order.push_back(no);
    }
    ASSERT_EQ(order.size(), 3u);

    const QString output = testsupport::MakeTempDir(QStringLiteral("out")) + QStringLiteral("/album.pdf");
    QString prompt;
    bool saveAsked = false;
    // The handlers are set up before the command runs, because the dialogs block it. The one for
    // the save dialog must be in place before OK is clicked, since that click lets the command go
    // on to it.
    testsupport::WhenModal("CDlgImageSize", [&](QWidget* w) {
        auto* dlg = static_cast<CDlgImageSize*>(w);
        prompt = dlg->GetDlgItem<QLabel>(1242)->text();
        // Entry 0 keeps the current size, so the images in the PDF must have the pixel counts of
        // their sources.
        dlg->GetDlgItem<QComboBox>(1241)->setCurrentIndex(0);
        testsupport::WhenModal("QFileDialog", [&](QWidget* f) {
            saveAsked = true;
            auto* save = static_cast<QFileDialog*>(f);
            testsupport::ChooseFileAndAccept(save, output);
        });
        dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_TRUE(Seam<IPdfMaker>().IsAvailable());
    m_frame->OnCommand(cmd::MakePdf);
    Settle();
    EXPECT_EQ(prompt, QStringLiteral("PDFに埋め込む画像サイズを縮小しますか？"));
    EXPECT_TRUE(saveAsked);
    // One message for five selected items: the missing file is reported, the document is passed
    // over silently.
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("ファイルが見つかりません。\n") + FileOf(gone));
    ASSERT_TRUE(QFile::exists(output));
    EXPECT_EQ(m_urls.opened, QList<QUrl>{QUrl::fromLocalFile(output)}) << "the written file is opened";
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("AppRegPDFImageSize"), -1), 0);

    int rc = 0;
    // qpdf returns 0 only if it finds neither errors nor warnings in the file's structure.
    const QString check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}, &rc);
    EXPECT_EQ(rc, 0) << check.toStdString();
    // With a page range pdfinfo prints a numbered size line per page, which the loop below looks
    // for.
    const QString info = RunTool(QStringLiteral("pdfinfo"),
        {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("3"), output}, &rc);
    EXPECT_EQ(rc, 0) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    // The document information of the first picture in the order.
    const auto& [title, comment] = texts.at(order.front());
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+\\S*") + title + u'\n')))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Keywords:\\s+\\S*") + comment + u'\n')))
        << info.toStdString();
    const QString images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), output}, &rc);
    EXPECT_EQ(rc, 0) << images.toStdString();

    struct Expected {
        const char* size;
        const char* image; // width height colour components bits encoding
    };
    // Page sizes are pixels divided by resolution times 72. The JPEG gives 1000 / 100 * 72 = 720
    // points, the TIFF 1700 / 200 * 72 = 612 and 2200 / 200 * 72 = 792. The grey PNG ends up as a
    // one-channel JPEG, while the bilevel picture stays at one bit with fax coding.
    std::map<qint32, Expected> expected{
        {jpeg.ItemNo, {"720 x 360 pts", "1000 500 rgb 3 8 jpeg"}},
        {png.ItemNo, {"300 x 200 pts", "300 200 gray 1 8 jpeg"}}, // no resolution: 72 dots per inch
        {tiff.ItemNo, {"612 x 792 pts", "1700 2200 gray 1 1 ccitt"}},
    };
    // Skips the two heading lines of the listing, leaving one line per image.
    const QStringList imageLines = images.split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(imageLines.size(), 3) << images.toStdString();
    int bilevelPage = 0;
    for (int page = 1; page <= 3; ++page) {
        // Pages count from 1, the order vector from 0.
        const Expected& e = expected.at(order[size_t(page - 1)]);
        EXPECT_TRUE(info.contains(QRegularExpression(
            QStringLiteral("Page\\s+%1 size:\\s+%2").arg(page).arg(QLatin1String(e.size)))))
            << page << " " << info.toStdString();
        // Column 0 is the page. Columns 3 to 8 are width, height, colour, components, bits and
        // encoding, so at least nine columns must be there before they are read.
        const QStringList f = imageLines[page - 1].simplified().split(u' ');
        ASSERT_GE(f.size(), 9);
        EXPECT_EQ(f[0].toInt(), page);
        EXPECT_EQ(QStringList(f.mid(3, 6)).join(u' '), QLatin1String(e.image))
            << imageLines[page - 1].toStdString();
        if (order[size_t(page - 1)] == tiff.ItemNo)
            bilevelPage = page;
    }

    // The bilevel picture as a reader decodes it, and the page drawn at its own
    // resolution, give the scanned bits back. (Drawn at exactly 200, poppler's
    // rasteriser rounds the picture's edge up to one pixel more than the page's
    // 1700 and shifts its columns, so the page is drawn a hair below.)
    const QString extracted = m_sources + QStringLiteral("/extracted");
    const QString rendered = m_sources + QStringLiteral("/rendered");
    const QString pageText = QString::number(bilevelPage);
    // Takes the stored image out of the page without rendering it. The tool adds a number to the
    // given root, which gives extracted-000.pbm.
    RunTool(QStringLiteral("pdfimages"),
        {QStringLiteral("-f"), pageText, QStringLiteral("-l"), pageText, output, extracted}, &rc);
    ASSERT_EQ(rc, 0);
    // Renders the whole page, so the placement of the image is tested as well. With -singlefile
    // the name gets no page number and becomes rendered.pbm.
    RunTool(QStringLiteral("pdftoppm"),
        {QStringLiteral("-mono"), QStringLiteral("-r"), QStringLiteral("199.99"), QStringLiteral("-f"),
            pageText, QStringLiteral("-l"), pageText, QStringLiteral("-singlefile"), output, rendered},
        &rc);
    ASSERT_EQ(rc, 0);
    for (const QString& file : {extracted + QStringLiteral("-000.pbm"), rendered + QStringLiteral(".pbm")}) {
        const QImage bits(file);
        // An unreadable file gives an empty size and stops the test here, before pixels are read
        // from it.
        ASSERT_EQ(bits.size(), QSize(1700, 2200)) << file.toStdString();
        // Counts pixels whose darkness differs from the pattern. An inverted, shifted or mirrored
        // picture would give a large number; 0 means that all 3,740,000 bits came back.
        int wrong = 0;
        for (int y = 0; y < 2200; ++y)
            for (int x = 0; x < 1700; ++x)
                wrong += (qGray(bits.pixel(x, y)) < 128) != BlackAt(x, y);
        EXPECT_EQ(wrong, 0) << file.toStdString();
    }
}

TEST_F(PdfConversionTest, InformationComesFromTheFirstPictureAndAnnotationsStayOnTheirPage)
{
    // Both pictures get the same size and colour, so a difference between their pages must come
    // from the annotation.
    ItemData a = Import(Picture(QStringLiteral("a.jpg"), 200, 100, QColor(20, 40, 220)));
    ItemData b = Import(Picture(QStringLiteral("b.jpg"), 200, 100, QColor(20, 40, 220)));
    Describe(a, QStringLiteral("最初"), QStringLiteral("鍵"), QStringLiteral("作者"));
    Describe(b, QStringLiteral("二番目"), QStringLiteral("別"), QStringLiteral("他"));
    ItemData memo;
    memo.Title = QStringLiteral("memo");
    memo.Ext = QStringLiteral("txt");
    memo.ItemType = IT_DOCUMENT;
    memo.FolderNo = m_root.FolderNo;
    ASSERT_TRUE(db().AddItem(memo));
    // The document's file exists here, so it is its type that keeps it out of the PDF, not a
    // missing file.
    ASSERT_TRUE(testsupport::WriteBytes(FileOf(memo), "memo"));
    // A red fill over a part of the first picture.
    AnnotationData fill;
    fill.Kind = AnnRedact;
    fill.Left = 20;
    fill.Top = 20;
    fill.Right = 90;
    fill.Bottom = 70;
    // The lowest byte is red in this colour format, so 0x0000FF is pure red; the rendered page is
    // checked for that.
    fill.Color = 0x0000FF;
    ItemAnnotations rows;
    // Ties the line to the first picture alone; the second has no annotations.
    rows.ItemNo = a.ItemNo;
    QString line;
    ASSERT_TRUE(FormatAnnotationText(fill, line));
    rows.Lines << line;
    ASSERT_TRUE(db().AddAnnotations(rows));

    // A picture item whose file no decoder reads.
    ItemData broken = Import(Picture(QStringLiteral("broken.jpg")));
    // Overwritten after the import, so the item is a regular picture in the database while its
    // file holds 4000 bytes that are no image.
    ASSERT_TRUE(testsupport::WriteBytes(FileOf(broken), QByteArray(4000, 'x')));

    const QString output = testsupport::MakeTempDir(QStringLiteral("out")) + QStringLiteral("/two.pdf");
    QStringList titles;
    PdfConversionJob job;
    // A document, the first picture, an item that is not there, the broken
    // picture and the second picture.
    job.itemNos = {memo.ItemNo, a.ItemNo, 999999, broken.ItemNo, b.ItemNo};
    // Runs parallel to itemNos: the path at an index belongs to the item number at the same index.
    job.paths = {FileOf(memo), FileOf(a), m_sources + QStringLiteral("/none.jpg"), FileOf(broken), FileOf(b)};
    job.outPath = output;
    job.scale = 0.5;
    job.annotation = true;
    // The callback gets the title of an item as its turn comes. The document and the unknown
    // number are skipped without a call, while the broken picture is announced because it still
    // gets a page.
    ASSERT_EQ(ConvertPicturesToPdf(job, [&](const QString& t) { titles << t; }), PDF_WRITTEN);
    EXPECT_EQ(
        titles, (QStringList{QStringLiteral("最初"), QStringLiteral("broken"), QStringLiteral("二番目")}));
    // The broken picture keeps its page, without image.
    const QByteArray file = testsupport::ReadBytes(output);
    // The line end in the pattern matters: without it, the page tree's /Type /Pages would be
    // counted too.
    EXPECT_EQ(file.count("/Type /Page\r\n"), 3);
    // An empty XObject dictionary marks a page that draws no image, and just the broken picture
    // may have one.
    EXPECT_EQ(file.count("/XObject <<\r\n>>\r\n"), 1);

    int rc = 0;
    const QString info = RunTool(QStringLiteral("pdfinfo"), {output}, &rc);
    EXPECT_EQ(rc, 0);
    // The document stands first in the job but has no page, so the information has to come from
    // the first picture.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+\\S*最初\\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Keywords:\\s+\\S*鍵\\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+\\S*作者\\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    // Half the pixels at half the resolution: the same size on paper.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+150 x 75 pts"))))
        << info.toStdString();
    const QString images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), output}, &rc);
    // Two images for three pages, both halved from 200 by 100 to 100 by 50 pixels.
    EXPECT_EQ(images.count(QStringLiteral(" 100    50  rgb ")), 2) << images.toStdString();

    // Drawn at the pictures' resolution (48 after the halving), page 1 shows the
    // fill of its own item and page 2 none.
    const QString rendered = m_sources + QStringLiteral("/page");
    // 150 points are 150 / 72 inches, which at 48 dots per inch makes 100 pixels. A rendered pixel
    // thus matches one pixel of the halved picture.
    RunTool(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("48"), QStringLiteral("-png"), output, rendered}, &rc);
    ASSERT_EQ(rc, 0);
    const QImage first(rendered + QStringLiteral("-1.png"));
    // The broken picture holds page 2, so the second readable one is on page 3.
    const QImage second(rendered + QStringLiteral("-3.png"));
    ASSERT_EQ(first.size(), QSize(100, 50));
    ASSERT_EQ(second.size(), QSize(100, 50));
    // Halved with the picture, the fill covers x from 10 to 45 and y from 10 to 35. (25, 22) lies
    // inside it and (80, 12) outside.
    const QColor inFill = first.pixelColor(25, 22);
    const QColor outside = first.pixelColor(80, 12);
    const QColor sameOnSecond = second.pixelColor(25, 22);
    // The pictures pass through lossy JPEG, so the colours are held to limits and not to exact
    // values.
    EXPECT_GT(inFill.red(), 180) << inFill.name().toStdString();
    EXPECT_LT(inFill.blue(), 90) << inFill.name().toStdString();
    EXPECT_GT(outside.blue(), 150) << outside.name().toStdString();
    EXPECT_GT(sameOnSecond.blue(), 150) << sameOnSecond.name().toStdString();
    EXPECT_LT(sameOnSecond.red(), 90) << sameOnSecond.name().toStdString();

    // Nothing but documents: no file, and the run still counts as done.
    job.itemNos = {memo.ItemNo};
    job.paths = {FileOf(memo)};
    job.outPath = m_sources + QStringLiteral("/none.pdf");
    // A null callback is accepted as well. PDF_NOTHING is a result of its own, different from
    // PDF_WRITTEN.
    EXPECT_EQ(ConvertPicturesToPdf(job, nullptr), PDF_NOTHING);
    EXPECT_FALSE(QFile::exists(job.outPath));
    CDlgPdfConvert dlg;
    dlg.m_dwItemNos = job.itemNos;
    dlg.m_strPaths = job.paths;
    dlg.m_strOutPath = job.outPath;
    // The window treats a run without pictures as a success and closes with IDOK by itself.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(QFile::exists(job.outPath));
}

TEST_F(PdfConversionTest, ATargetThatCannotBeWrittenIsToldAndKeepsTheOldFile)
{
    const ItemData a = Import(Picture(QStringLiteral("a.jpg")));
    const QString folder = testsupport::MakeTempDir(QStringLiteral("locked"));
    const QString output = folder + QStringLiteral("/old.pdf");
    // Not a complete PDF, just known bytes to compare with afterwards.
    const QByteArray old = "%PDF-1.4 written before\n";
    ASSERT_TRUE(testsupport::WriteBytes(output, old));
    bool ended = false;
    {
        LockedFolder lock(folder);
        // Skipping returns from the test, and the destructor of lock then undoes whatever was set.
        if (!lock.ok())
            GTEST_SKIP() << "this file system cannot lock a folder";
        CDlgPdfConvert dlg;
        dlg.m_dwItemNos = {a.ItemNo};
        dlg.m_strPaths = {FileOf(a)};
        dlg.m_strOutPath = output;
        QString shown;
        QTimer::singleShot(0, &dlg, [&] { shown = dlg.windowTitle(); });
        // Nothing in the test presses a button, so DoModal can return only if the window closes
        // itself after the failure.
        ended = dlg.DoModal() == IDCANCEL;
        // The progress text keeps the title of the last item begun. It shows that the conversion
        // had reached the picture before the failure was reported.
        EXPECT_EQ(dlg.m_strProgress, QStringLiteral("PDFに変換中です。\na 処理中･･･"));
    }
    EXPECT_TRUE(ended) << "the window ends itself after the message";
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("ファイルの作成に失敗しました。\n処理を中止します。"));
    EXPECT_EQ(testsupport::ReadBytes(output), old);
    // Hidden files are listed too, so a temporary file left beside the target would be found.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.pdf")});
    EXPECT_TRUE(m_urls.opened.isEmpty());
}

TEST_F(PdfConversionTest, CancellingHalfWayWritesNoFileAndKeepsAnOlderOne)
{
    std::vector<qint32> itemNos;
    QStringList paths;
    // The hues run from 0 to 345 in steps of 15, which stays inside the valid range of 0 to 359.
    for (int i = 0; i < 24; ++i) {
        const ItemData item
            = Import(Picture(QStringLiteral("p%1.jpg").arg(i), 1200, 900, QColor::fromHsv(i * 15, 200, 200)));
        itemNos.push_back(item.ItemNo);
        paths << FileOf(item);
    }
    const QString folder = testsupport::MakeTempDir(QStringLiteral("cancel"));
    const QString output = folder + QStringLiteral("/album.pdf");
    const QByteArray old = "%PDF-1.4 written before\n";
    ASSERT_TRUE(testsupport::WriteBytes(output, old));
    CDlgPdfConvert dlg;
    dlg.m_dwItemNos = itemNos;
    dlg.m_strPaths = paths;
    dlg.m_strOutPath = output;
    int cancelledAt = -1;
    bool barShown = false;
    dlg.m_onStart = [&](CDlgPdfConvert& d) {
        // The progress bar must already be set to the number of items when this hook is called.
        barShown = d.GetDlgItem<QProgressBar>(1003)->maximum() == 24;
        // The user presses Cancel once half the pictures are done; the window
        // answers while the pages are made.
        auto* poll = new QTimer(&d);
        QObject::connect(poll, &QTimer::timeout, &d, [&d, &cancelledAt] {
            // cancelledAt doubles as a latch: once it holds a count, later ticks do not click
            // again.
            if (cancelledAt < 0 && d.Done() >= 12) {
                cancelledAt = d.Done();
                d.GetDlgItem<QPushButton>(IDCANCEL)->click();
            }
        });
        // An interval of 0 fires whenever the event loop comes round. This works only while the
        // window handles events between pictures; if it blocked, the first tick would find all 24
        // done.
        poll->start(0);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(barShown);
    EXPECT_GE(cancelledAt, 12);
    // Less than 24 proves that the click came while pictures were still left to convert.
    EXPECT_LT(cancelledAt, 24);
    // Cancelling is the user's own choice and brings no message, unlike the target that cannot be
    // written.
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    EXPECT_EQ(testsupport::ReadBytes(output), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("album.pdf")});

    // Not cancelled, the same run writes every page.
    CDlgPdfConvert whole;
    // The same items and the same target as before, so this run also has to replace the older file
    // left by the cancelled one.
    whole.m_dwItemNos = itemNos;
    whole.m_strPaths = paths;
    whole.m_strOutPath = output;
    EXPECT_EQ(whole.DoModal(), IDOK);
    int rc = 0;
    const QString info = RunTool(QStringLiteral("pdfinfo"), {output}, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+24\\n")))) << info.toStdString();
}

} // namespace
