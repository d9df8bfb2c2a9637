// The gallery as the generator writes it: the typed numbers and the tables, a
// run over 21 entries of every kind checked page by page and picture by
// picture, the layouts and navigation, the designs, and the emptying of a
// gallery folder that is already there.
#include "galleryfixture.h"
#include "output/gallery/gallerypages.h"
#include "output/gallery/gallerypictures.h"
#include "output/gallery/gallerytables.h"
#include "output/gallery/htmlgallerywriter.h"
#include "platform/imaging/annotationdata.h"
#include "platform/imaging/leadex.h"
#include "shell/progress/dlgprogressstatus.h"
#include "store/files/filefunctions.h"
#include "store/records/annotationline.h"
#include "store/records/siderows.h"

#include <QDir>
#include <QRegularExpression>
#include <QTimer>
#include <climits>

using namespace galleryfixture;

namespace {

// Checks the gallery generator from its small rules up to whole runs. The first tests call the
// number, size, text and colour functions alone; the fixture then hands lists of real pictures and
// videos to WriteHtmlGallery and reads back the top page and the folder beside it. Many pages are
// compared as exact text, so a changed space or tag in the generator shows here. A run into a
// folder that already holds something asks first, and a test queues the answer in m_boxes before
// such a call. The last tests make the run fail or cancel it and look at what is left.
TEST(GalleryTables, TypedNumbersAreReadAsTheirLeadingWholeNumberWithoutWrappingRound)
{
    // Reading stops at the first character that is no digit, and a text without a leading number
    // gives 0. Values out of range stick at the limit: 2147483648 is one more than INT_MAX and
    // gives INT_MAX.
    const struct {
        const char* text;
        int value;
    } cases[] = {{"5", 5}, {"12px", 12}, {"  7", 7}, {"abc", 0}, {"", 0}, {"-3", -3}, {"+4", 4},
        {"99999999999999999999", INT_MAX}, {"-99999999999999999999", INT_MIN}, {"2147483648", INT_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(LeadingWholeNumber(QString::fromLatin1(c.text)), c.value) << c.text;

    HtmlGallerySettings s;
    s.rows = QStringLiteral("abc");
    s.cols = QStringLiteral("0");
    s.indexImageSize = QStringLiteral("0");
    // This is 2 to the power 32, which would wrap to 0 in 32 bits and then be raised to 1. The
    // expected 9999 shows that it is held at the upper limit instead.
    s.galleryImageSize = QStringLiteral("4294967296");
    s.movieSize = QStringLiteral("-5");
    s.slideInterval = QStringLiteral("x");
    // "abc" and "0" both read as 0, and the getters raise anything below 1 to 1, so a page holds
    // at least one cell.
    EXPECT_EQ(s.Rows(), 1);
    EXPECT_EQ(s.Columns(), 1);
    EXPECT_EQ(s.IndexLongSide(), 1);
    EXPECT_EQ(s.GalleryLongSide(), 9999);
    EXPECT_EQ(s.MovieSize(), 1);
    EXPECT_EQ(s.SlideInterval(), 1);
    // The album layouts have one entry a row, whatever the column setting says.
    s.cols = QStringLiteral("6");
    s.layout = 2;
    EXPECT_EQ(s.Columns(), 1);
    s.layout = 0;
    EXPECT_EQ(s.Columns(), 6);
    // One row of six columns holds six entries. The count rounds up, so the seventh entry opens a
    // second page, and no entries give no page.
    EXPECT_EQ(GalleryIndexPageCount(s, 0), 0);
    EXPECT_EQ(GalleryIndexPageCount(s, 6), 1);
    EXPECT_EQ(GalleryIndexPageCount(s, 7), 2);
}

TEST(GalleryTables, KindsSizesAndTextForThePage)
{
    // The extension is compared without regard to case and only after a dot, so "mpg" alone falls
    // to kind 0 like an unknown one. Kind 9 gives ".3gp" and not ".mp4", which decides the name of
    // the copied file.
    const struct {
        const char* name;
        int kind;
        const char* ext;
    } kinds[] = {{"a.jpg", 0, ".avi"}, {"a.AVI", 1, ".avi"}, {"a.mpg", 2, ".mpeg"}, {"a.MPEG2", 2, ".mpeg"},
        {"a.wmv", 3, ".wmv"}, {"a.dat", 4, ".dat"}, {"a.asf", 5, ".asf"}, {"a.Mov", 6, ".mov"},
        {"a.3gp", 7, ".3gp"}, {"a.3g2", 8, ".3g2"}, {"a.mp4", 9, ".3gp"}, {"a.mp2", 10, ".mp2"},
        {"mpg", 0, ".avi"}};
    for (const auto& k : kinds) {
        EXPECT_EQ(MovieKindOf(QString::fromLatin1(k.name)), k.kind) << k.name;
        EXPECT_EQ(MovieKindExtension(MovieKindOf(QString::fromLatin1(k.name))), QLatin1String(k.ext))
            << k.name;
    }

    // The longer side becomes the wanted side and the other follows: 480 x 640 at 160 gives 480 *
    // 160 / 640 = 120 wide. Small pictures are enlarged, and 2 * 160 / 5000 is raised from below
    // one to 1, so no side is ever 0.
    const struct {
        float w, h;
        int side, width, height;
    } sizes[] = {{640, 480, 160, 160, 120}, {480, 640, 160, 120, 160}, {100, 100, 160, 160, 160},
        {720, 540, 160, 160, 120}, {5000, 2, 160, 160, 1}};
    for (const auto& s : sizes) {
        int w = 0, h = 0;
        GalleryPictureSize(s.w, s.h, s.side, &w, &h);
        EXPECT_EQ(w, s.width) << s.w << "x" << s.h;
        EXPECT_EQ(h, s.height) << s.w << "x" << s.h;
    }

    // The percent sign passes unchanged, while both kinds of quotation mark are escaped, so the
    // text also fits inside an attribute.
    EXPECT_EQ(GalleryHtmlText(QStringLiteral("A&B <i>\"50%d\"</i> it's")),
        QStringLiteral("A&amp;B &lt;i&gt;&quot;50%d&quot;&lt;/i&gt; it&#39;s"));
    // Japanese stays as it is; a character the code page lacks becomes a
    // reference instead of "?".
    EXPECT_EQ(GalleryHtmlText(QStringLiteral("海の𠮷野家")), QStringLiteral("海の&#134071;野家"));
    EXPECT_EQ(GalleryUrlName(QStringLiteral("my #1 100%?")), QStringLiteral("my%20%231%20100%25%3F"));
    // The number holds red in its lowest byte and the page wants red first, so 0x102030 turns into
    // 30, 20, 10.
    EXPECT_EQ(GalleryColor(0x102030), QStringLiteral("#302010"));
    // Row 0 is the plain design, so tile 2 lies in row 3. With tiles switched off, or with a
    // number outside the table such as 7, row 0 is taken.
    EXPECT_EQ(GalleryThemeRowFor(true, 2), 3);
    EXPECT_EQ(GalleryThemeRowFor(false, 2), 0);
    EXPECT_EQ(GalleryThemeRowFor(true, 7), 0);
}

// Gives each test its own empty output folder, with the top page and the page folder not yet made.
// Has and Page look only inside the page folder.
class HtmlGalleryTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        m_out = testsupport::MakeTempDir(QStringLiteral("gallery"));
        m_top = m_out + QStringLiteral("/photos.html");
        // The writer derives this name itself from the top page by putting ".files" in place of
        // ".html". It is repeated here so that the tests notice a change.
        m_folder = m_out + QStringLiteral("/photos.files");
    }
    // The default colour is mostly blue, so a red annotation can be told from the picture under
    // it.
    QString Jpeg(const QString& name, int w, int h, QColor colour = QColor(40, 120, 200))
    {
        return Picture(name, w, h, colour);
    }
    QString Page(const QString& name) const { return ReadPage(m_folder + u'/' + name); }
    bool Has(const QString& name) const { return QFile::exists(m_folder + u'/' + name); }

    QString m_out, m_top, m_folder;
};

// What every page starts with.
const QString kHead
    = QStringLiteral("<html>\r\n<head>\r\n"
                     "\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=x-sjis\">\r\n"
                     "\t<meta name=\"Generator\" content=\"Orrindav.2.0\">\r\n");

TEST_F(HtmlGalleryTest, TwentyOneEntriesOfEveryKindMakeTwoIndexPagesAndAPagePerEntry)
{
    HtmlAlbumItems items;
    // Entry 1 with a red fill drawn over it, 2 to 14 plain landscape JPEGs.
    ItemData annotated = Import(Jpeg(QStringLiteral("e01.jpg"), 640, 480));
    // Covers the upper left quarter of the 640 x 480 picture. The colour number has red in its
    // lowest byte, so 0x0000FF is pure red.
    AnnotationData fill;
    fill.Kind = AnnRedact;
    fill.Left = 0;
    fill.Top = 0;
    fill.Right = 320;
    fill.Bottom = 240;
    fill.Color = 0x0000FF;
    ItemAnnotations rows;
    rows.ItemNo = annotated.ItemNo;
    QString line;
    // Annotations are stored as lines of text, so the fill is formatted first and then added under
    // the item's number.
    ASSERT_TRUE(FormatAnnotationText(fill, line));
    rows.Lines << line;
    ASSERT_TRUE(db().AddAnnotations(rows));
    // Only this entry passes a real item number, which is what ties it to the stored annotation;
    // the others keep 0 and show their pictures unchanged.
    Add(items, m_albumDir + QStringLiteral("/e01.jpg"), IT_PICTURE, annotated.ItemNo);
    for (int e = 2; e <= 14; ++e)
        Add(items, Jpeg(QStringLiteral("e%1.jpg").arg(e, 2, 10, QChar(u'0')), 640, 480), IT_PICTURE);
    // 15 a bilevel TIFF, which JPEG cannot hold.
    ASSERT_TRUE(WriteBilevelTiff(m_sources + QStringLiteral("/e15.tif"), 400, 300));
    Add(items, m_sources + QStringLiteral("/e15.tif"), IT_PICTURE);
    // 16 MPEG-1 with pixels 8:9 wide (a 4:3 picture in 720 x 480), 17 MP4 with
    // sound, 18 a "video" with sound alone.
    ASSERT_TRUE(MakeTestVideo(m_sources + QStringLiteral("/e16.avi"), QStringLiteral("720x480"), 1, false,
        {QStringLiteral("-c:v"), QStringLiteral("mpeg1video"), QStringLiteral("-aspect"),
            QStringLiteral("4:3")}));
    ASSERT_TRUE(MakeTestVideo(m_sources + QStringLiteral("/e17.mp4"), QStringLiteral("320x240"), 1, true,
        {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac")}));
    ASSERT_TRUE(Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=duration=1"), m_sources + QStringLiteral("/e18.avi")}));
    {
        // The first frame is stretched to the display shape before it is made
        // small; a file without pictures leaves the control empty.
        CLeadEx frame;
        // At 4:3 a width of 720 needs 720 * 3 / 4 = 540 lines, so the 480 lines are stretched up
        // and the width stays.
        ASSERT_TRUE(LoadMovieFirstFrame(frame, m_sources + QStringLiteral("/e16.avi")));
        EXPECT_EQ(int(frame.PictureWidth()), 720);
        EXPECT_EQ(int(frame.PictureHeight()), 540);
        CLeadEx none;
        EXPECT_FALSE(LoadMovieFirstFrame(none, m_sources + QStringLiteral("/e18.avi")));
        EXPECT_EQ(none.PictureHandle(), 0);
    }
    Add(items, m_sources + QStringLiteral("/e16.avi"), IT_VIDEO);
    Add(items, m_sources + QStringLiteral("/e17.mp4"), IT_VIDEO);
    Add(items, m_sources + QStringLiteral("/e18.avi"), IT_VIDEO);
    // 19 and 20 upright, 21 landscape again.
    Add(items, Jpeg(QStringLiteral("e19.jpg"), 480, 640), IT_PICTURE);
    Add(items, Jpeg(QStringLiteral("e20.jpg"), 480, 640), IT_PICTURE);
    Add(items, Jpeg(QStringLiteral("e21.jpg"), 640, 480), IT_PICTURE);
    // 1 annotated, 13 plain, 1 TIFF, 3 videos and 3 more pictures. The entry numbers checked below
    // depend on this order.
    ASSERT_EQ(items.paths.size(), 21);

    // Five rows of four make 20 cells, so entry 21 stands alone on the second page.
    HtmlGallerySettings s; // 5 x 4 index table, 160 and 480, blue tiles
    s.title = QStringLiteral("アルバム");
    ASSERT_EQ(WriteHtmlGallery(s, items, m_top), GalleryWriteResult::Written);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());

    // The top page forwards into the folder.
    EXPECT_EQ(ReadPage(m_top),
        kHead
            + QStringLiteral(
                "\t<meta http-equiv=\"Refresh\" content=\"0;URL=photos.files/index001.html\">\r\n"
                "\t<title>アルバム</title>\r\n</head>\r\n</html>\r\n"));
    EXPECT_TRUE(Has(QStringLiteral("index001.html")));
    EXPECT_TRUE(Has(QStringLiteral("index002.html")));
    EXPECT_FALSE(Has(QStringLiteral("index003.html")));
    // Page 2: both buttons wrap round, one cell, and no row after it.
    const QString button
        = QStringLiteral("\t\t<a href=\"index001.html\"><img src=\"%1\" width=\"37\" height=\"37\" alt=\"\" "
                         "border=\"0\"></a>\r\n");
    // With two pages, page 1 is the one before page 2 and also, by wrapping round, the one after
    // it. Both buttons therefore carry the same address.
    EXPECT_EQ(Page(QStringLiteral("index002.html")),
        kHead
            + QStringLiteral(
                "\t<title>アルバム</title>\r\n</head>\r\n"
                "<body text=\"#000000\" bgcolor=\"#FFFFFF\" link=\"#000000\" background=bg_blue.gif>\r\n"
                "<div align=\"center\">\r\n"
                "\t<table width=\"100%\" height=\"100%\" border=\"0\" cellspacing=\"0\" "
                "cellpadding=\"5\">\r\n"
                "\t<tr>\r\n\t<td align=\"center\">\r\n"
                "\t<font color=\"#000000\"><h2 align=\"center\">アルバム</h2></font>\r\n"
                "\t<div align=center>\r\n")
            + button.arg(QStringLiteral("prev_blue.gif")) + button.arg(QStringLiteral("next_blue.gif"))
            + QStringLiteral(
                "\t\t<br>\r\n"
                "\t\t<font size=\"2\"><a href=\"index001.html\">001</a></font>\r\n"
                "\t\t<font size=\"3\"><a href=\"index002.html\"><strong>002</strong></a></font>\r\n"
                "\t</div>\r\n\t<p>\r\n"
                "\t<center><table cellspacing=\"0\" cellpadding=\"10\" border=\"0\">\r\n"
                "\t\t<tr>\r\n"
                "\t\t\t<td align=\"middle\" bgcolor=\"0088FF\"><a href=\"gallery0021.html\">\r\n"
                "\t\t\t\t<img src=\"index0021.jpg\" width=\"160\" height=\"120\" border=\"0\">\r\n"
                "\t\t\t\t<center><font size=\"2\"><strong>0021</strong></font></center>\r\n"
                "\t\t\t</a></td>\r\n"
                "\t\t</tr>\r\n"
                "\t</table></center>\r\n\t</td>\r\n\t</tr>\r\n\t</table>\r\n</body>\r\n</html>\r\n"));
    // Page 1: five full rows of four, the last one closing the table at once.
    const QString first = Page(QStringLiteral("index001.html"));
    EXPECT_EQ(first.count(QStringLiteral("\t\t<tr>\r\n")), 5);
    EXPECT_EQ(first.count(QStringLiteral("<td align=\"middle\"")), 20);
    EXPECT_FALSE(first.contains(QStringLiteral("\t\t<tr>\r\n\t\t</tr>")));
    // The same button seen from page 1, where the way back wraps round to page 2; only the number
    // in the address is exchanged.
    EXPECT_TRUE(first.contains(
        button.arg(QStringLiteral("prev_blue.gif")).replace(QStringLiteral("001"), QStringLiteral("002"))));
    // Sizes of the cells: landscape, upright, the frame stretched to 4:3, and a
    // video without a frame as a square of the long side.
    const auto cell = [&](int e, int w, int h) {
        return QString::asprintf(
            "<img src=\"index%04d.jpg\" width=\"%d\" height=\"%d\" border=\"0\">", e, w, h);
    };
    EXPECT_TRUE(first.contains(cell(2, 160, 120)));
    EXPECT_TRUE(first.contains(cell(19, 120, 160)));
    EXPECT_TRUE(first.contains(cell(16, 160, 120)));
    EXPECT_TRUE(first.contains(cell(18, 160, 160)));
    // Entry 18 has no frame, so no picture file is made for it, but it keeps its cell, its number
    // and its page.
    EXPECT_FALSE(Has(QStringLiteral("index0018.jpg")));
    EXPECT_TRUE(Has(QStringLiteral("gallery0018.html")));

    // The pictures: JPEGs of the sizes, the annotation burnt into both sizes of
    // entry 1, the bilevel TIFF as TIFF under its ".jpg" names.
    QImage index1(m_folder + QStringLiteral("/index0001.jpg"));
    QImage gallery1(m_folder + QStringLiteral("/gallery0001.jpg"));
    // 640 x 480 brought to a long side of 480 gives 480 x 360, and 160 x 120 in the index.
    ASSERT_EQ(gallery1.size(), QSize(480, 360));
    EXPECT_EQ(index1.size(), QSize(160, 120));
    // The fill reaches to 240 x 180 in the large picture and to 80 x 60 in the small one, so
    // (60,60) and (20,20) lie inside it and (400,300) outside. The limits are loose because JPEG
    // shifts colours a little.
    EXPECT_GT(qRed(gallery1.pixel(60, 60)), 200);
    EXPECT_LT(qBlue(gallery1.pixel(60, 60)), 60);
    EXPECT_GT(qBlue(gallery1.pixel(400, 300)), 150) << "only the annotated part is red";
    EXPECT_GT(qRed(index1.pixel(20, 20)), 200);
    EXPECT_EQ(QImage(m_folder + QStringLiteral("/gallery0020.jpg")).size(), QSize(360, 480));
    // FF D8 FF are the first bytes of a JPEG file. The two letters "II" looked for below open a
    // little-endian TIFF, so the content is tested and not the extension.
    EXPECT_EQ(testsupport::ReadBytes(m_folder + QStringLiteral("/index0002.jpg")).left(3),
        QByteArray("\xFF\xD8\xFF"));
    for (const char* name : {"index0015.jpg", "gallery0015.jpg"})
        EXPECT_EQ(testsupport::ReadBytes(m_folder + u'/' + QLatin1String(name)).left(2), QByteArray("II"))
            << name;
    // The videos: copies under their gallery names (MP4 as ".3gp"), embedded
    // so, with the movie mark in the small picture's corner.
    EXPECT_EQ(testsupport::ReadBytes(m_folder + QStringLiteral("/gallery0016.avi")),
        testsupport::ReadBytes(m_sources + QStringLiteral("/e16.avi")));
    EXPECT_EQ(testsupport::ReadBytes(m_folder + QStringLiteral("/gallery0017.3gp")),
        testsupport::ReadBytes(m_sources + QStringLiteral("/e17.mp4")));
    EXPECT_FALSE(Has(QStringLiteral("gallery0017.mp4")));
    EXPECT_TRUE(
        Page(QStringLiteral("gallery0017.html"))
            .contains(QStringLiteral(
                "\t\t\t<td align=\"center\" bgcolor=\"0088FF\"><embed src=\"gallery0017.3gp\" height=\"320\" "
                "width=\"320\" autostart=true></td>\r\n")));
    const QImage mark(GalleryMovieMarkPath());
    ASSERT_FALSE(mark.isNull());
    const QImage index16(m_folder + QStringLiteral("/index0016.jpg"));
    ASSERT_EQ(index16.size(), QSize(160, 120));
    // The mark sits in the lower right corner. Half its width from the right edge and two lines
    // from the bottom is the same spot in both images, and the tolerance of 40 allows for JPEG
    // loss.
    const QRgb corner = index16.pixel(160 - mark.width() / 2, 120 - 2);
    const QRgb markCorner = mark.pixel(mark.width() / 2, mark.height() - 2);
    EXPECT_LT(qAbs(qGray(corner) - qGray(markCorner)), 40);
    // A video's page embeds the copied file, so no large still picture is made.
    EXPECT_FALSE(Has(QStringLiteral("gallery0016.jpg")));

    // A gallery page: numbering, the wrap-round to the last entry, the index
    // page that holds it.
    const QString g1 = Page(QStringLiteral("gallery0001.html"));
    EXPECT_TRUE(g1.startsWith(kHead + QStringLiteral("\t<title>gallery0001</title>\r\n")));
    EXPECT_TRUE(g1.contains(QStringLiteral("<font size=\"3\">0001／0021</font>")));
    EXPECT_TRUE(g1.contains(QStringLiteral("\t<td><a href=\"gallery0021.html\"><img src=\"prev_blue.gif\"")));
    EXPECT_TRUE(g1.contains(QStringLiteral("\t<td><a href=\"gallery0002.html\"><img src=\"next_blue.gif\"")));
    EXPECT_TRUE(g1.contains(QStringLiteral("<img border=\"1\" src=\"gallery0001.jpg\">")));
    // Entry 21 with 20 entries a page lies on page 2, so the link back must name index002 and not
    // the first page.
    EXPECT_TRUE(
        Page(QStringLiteral("gallery0021.html"))
            .contains(QStringLiteral("\t\t<td colspan=\"3\" align=\"center\"><a href=\"index002.html\"><img "
                                     "src=\"index_blue.gif\" width=\"138\" height=\"28\" alt=\"\" "
                                     "border=\"0\"></a></td>\r\n")));
    EXPECT_TRUE(
        Page(QStringLiteral("gallery0021.html"))
            .contains(QStringLiteral("\t<td><a href=\"gallery0001.html\"><img src=\"next_blue.gif\"")));
    // Only the blue design's images are copied.
    QStringList images = QDir(m_folder).entryList({QStringLiteral("*.gif")}, QDir::Files, QDir::Name);
    // The folder is listed by name, so the order here is fixed whatever order the files were
    // copied in.
    EXPECT_EQ(images,
        (QStringList{QStringLiteral("bg_blue.gif"), QStringLiteral("index_blue.gif"),
            QStringLiteral("next_blue.gif"), QStringLiteral("prev_blue.gif")}));
    // Every line of every page ends in CR LF.
    for (const QString& name : QDir(m_folder).entryList({QStringLiteral("*.html")}, QDir::Files)) {
        const QByteArray bytes = testsupport::ReadBytes(m_folder + u'/' + name);
        // A lone line feed would raise the first count above the second.
        EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << qPrintable(name);
    }
}

TEST_F(HtmlGalleryTest, OneDecodeServingBothSizesWritesTheBytesTwoDecodesWould)
{
    // A large picture decodes at an eighth for both sizes; a small one is decoded
    // again for the larger size.
    HtmlAlbumItems items;
    // An eighth of 4000 x 3000 is 500 x 375, still more than the 480 the larger size needs, so one
    // decode can serve both. For 640 x 480 a decode made for 160 would be too small for 480.
    Add(items, Jpeg(QStringLiteral("large.jpg"), 4000, 3000), IT_PICTURE);
    Add(items, Jpeg(QStringLiteral("small.jpg"), 640, 480), IT_PICTURE);
    HtmlGallerySettings s;
    ASSERT_EQ(WriteHtmlGallery(s, items, m_top), GalleryWriteResult::Written);
    const QString apart = testsupport::MakeTempDir(QStringLiteral("apart"));
    // Makes each picture a second time with a decode of its own and compares the bytes with what
    // the full run wrote. A shared decode that was too small or was altered by the first use would
    // show as a difference.
    for (int e = 1; e <= 2; ++e) {
        const QString path = items.paths[e - 1];
        // 0 stands for the index picture with a long side of 160 and 1 for the gallery picture
        // with 480, both being the defaults of the settings used above.
        for (const int gallery : {0, 1}) {
            CLeadEx one;
            ASSERT_EQ(one.Info().ReadFileInfo(path, 0, 0), IMG_SUCCESS);
            // The size comes from the file's information and not from the loaded picture, because
            // the hint below lets the decoder deliver a smaller one.
            const int w = int(one.Info().InfoWidth()), h = int(one.Info().InfoHeight());
            int hintW = 0, hintH = 0;
            GalleryPictureSize(float(w), float(h), gallery ? 480 : 160, &hintW, &hintH);
            // Has to come before the load, since it tells the decoder how small the result may be.
            one.SetLoadSizeHint(hintW, hintH);
            ASSERT_EQ(one.LoadImageGuarded(path, 0, 1, 1, 1), IMG_SUCCESS);
            int ow = 0, oh = 0;
            ASSERT_EQ(WriteGalleryPicture(one, w, h, apart, gallery, e, gallery ? 480 : 160, &ow, &oh, 0), 0);
            const QString name = QString::asprintf(gallery ? "/gallery%04d.jpg" : "/index%04d.jpg", e);
            EXPECT_EQ(testsupport::ReadBytes(m_folder + name), testsupport::ReadBytes(apart + name))
                << qPrintable(name);
        }
    }
}

TEST_F(HtmlGalleryTest, SlidesOfVideosLastTheirRunningTimeRoundedPlusThree)
{
    const QString shortOne = m_sources + QStringLiteral("/short.avi");
    const QString longOne = m_sources + QStringLiteral("/long.avi");
    ASSERT_TRUE(MakeTestVideo(shortOne, QStringLiteral("64x48"), 10.4));
    ASSERT_TRUE(MakeTestVideo(longOne, QStringLiteral("64x48"), 10.6));
    // 10.4 seconds round to 10 and 10.6 to 11; adding three gives 13 and 14. The interval of 5 has
    // no say for a video whose length is known.
    EXPECT_EQ(MovieSlideDelay(shortOne, 5), 13);
    EXPECT_EQ(MovieSlideDelay(longOne, 5), 14);
    ASSERT_TRUE(testsupport::WriteBytes(m_sources + QStringLiteral("/none.avi"), QByteArray(500, 'x')));
    // 500 bytes that are no video have no running time, so the interval is returned as it is,
    // without the three seconds.
    EXPECT_EQ(MovieSlideDelay(m_sources + QStringLiteral("/none.avi"), 5), 5);

    // In a slide show: a picture keeps the interval, a video its own time; the
    // last page ends the show and offers the start again.
    HtmlAlbumItems items;
    Add(items, Jpeg(QStringLiteral("a.jpg"), 64, 48), IT_PICTURE);
    Add(items, shortOne, IT_VIDEO);
    Add(items, Jpeg(QStringLiteral("b.jpg"), 64, 48), IT_PICTURE);
    HtmlGallerySettings s;
    s.slideShow = true;
    // Differs from the 13 seconds of the video, so each page shows which of the two times it took.
    s.slideInterval = QStringLiteral("7");
    s.useIndexBackImage = false;
    ASSERT_EQ(WriteHtmlGallery(s, items, m_top), GalleryWriteResult::Written);
    // The refresh line stands before the usual head, even before the html tag; the exact start is
    // compared to keep it there.
    EXPECT_TRUE(
        Page(QStringLiteral("gallery0001.html"))
            .startsWith(QStringLiteral("<meta http-equiv=\"Refresh\" content=\"7;url=gallery0002.html\">\r\n")
                + kHead));
    const QString video = Page(QStringLiteral("gallery0002.html"));
    EXPECT_TRUE(video.startsWith(
        QStringLiteral("<meta http-equiv=\"Refresh\" content=\"13;url=gallery0003.html\">")));
    EXPECT_TRUE(video.contains(QStringLiteral(
        "\t\t<center>スライドショーを上映しています。13秒後に次の画像に移ります。</center>\r\n"
        "\t\t<center>中止するには<a href=\"index001.html\">ここ</a>をクリックしてください。</center>\r\n")));
    const QString last = Page(QStringLiteral("gallery0003.html"));
    // A page that starts with the plain head has no refresh line before it, so the show stops
    // here.
    EXPECT_TRUE(last.startsWith(kHead));
    EXPECT_TRUE(
        last.contains(QStringLiteral("\t\t<td>\r\n\t\t<center>スライドショーを終了しました。</center>\r\n"
                                     "\t\t<center>最初から観るには<a "
                                     "href=\"gallery0001.html\">ここ</a>をクリックしてください。</center>\r\n"
                                     "\t\t</td>\r\n")));
    // Without a tile, the plain design with the colours.
    EXPECT_TRUE(
        last.contains(QStringLiteral("<body text=\"#000000\" bgcolor=\"#808080\" link=\"#000000\">\r\n")));
    EXPECT_TRUE(last.contains(QStringLiteral("bgcolor=\"BECECE\"")));
}

TEST_F(HtmlGalleryTest, LayoutsNavigationAndDesigns)
{
    HtmlAlbumItems items;
    for (int i = 0; i < 3; ++i)
        Add(items, Jpeg(QStringLiteral("p%1.jpg").arg(i), 64, 48), IT_PICTURE, 0,
            QStringLiteral("説明%1").arg(i), QStringLiteral("2024/01/0%1").arg(i + 1));
    // Alternating album layout over three rows: picture-text, text-picture,
    // picture-text; the columns setting has no say.
    HtmlGallerySettings s;
    s.layout = 3;
    // An album layout has one entry a row, so three rows hold all three entries on one page
    // whatever the four columns say.
    s.rows = QStringLiteral("3");
    s.cols = QStringLiteral("4");
    s.useIndexBackImage = true;
    s.indexBackImage = 2; // orange
    s.sameAsIndex = true;
    s.useGalleryBackImage = true;
    s.galleryBackImage = 4; // purple, but the index design wins
    ASSERT_EQ(WriteHtmlGallery(s, items, m_top), GalleryWriteResult::Written);
    const QString page = Page(QStringLiteral("index001.html"));
    // Collects the alignment of the cells in page order. Picture cells are "middle" and text cells
    // "left" or "right", so the list shows that the second entry puts its text first.
    const QRegularExpression cellStart(QStringLiteral("\t\t\t<td align=\"(\\w+)\""));
    QStringList order;
    for (auto it = cellStart.globalMatch(page); it.hasNext();)
        order << it.next().captured(1);
    EXPECT_EQ(order,
        (QStringList{QStringLiteral("middle"), QStringLiteral("left"), QStringLiteral("right"),
            QStringLiteral("middle"), QStringLiteral("middle"), QStringLiteral("left")}));
    EXPECT_TRUE(page.contains(
        QStringLiteral("\t\t\t<td align=\"right\" bgcolor=\"FF7700\"><a href=\"gallery0002.html\">\r\n"
                       "\t\t\t\t<font size=\"2\">0002</a><br>説明1<br>2024/01/02</font></td>\r\n")));
    EXPECT_FALSE(page.contains(QStringLiteral("<strong>0001</strong>")))
        << "no number line in the album layouts";
    EXPECT_FALSE(page.contains(QStringLiteral("<div align=center>"))) << "one page has no navigation";
    // The gallery pages take the orange design; only its files are copied.
    const QString gallery = Page(QStringLiteral("gallery0001.html"));
    EXPECT_TRUE(gallery.contains(QStringLiteral("background=bg_orange.gif>")));
    EXPECT_TRUE(gallery.contains(QStringLiteral("bgcolor=\"FF7700\"")));
    EXPECT_TRUE(gallery.contains(QStringLiteral("src=\"prev_orange.gif\"")));
    EXPECT_EQ(QDir(m_folder).entryList({QStringLiteral("*.gif")}, QDir::Files, QDir::Name),
        (QStringList{QStringLiteral("bg_orange.gif"), QStringLiteral("index_orange.gif"),
            QStringLiteral("next_orange.gif"), QStringLiteral("prev_orange.gif")}));
    // One entry and a row left: the page ends with an empty row.
    s.layout = 0;
    s.rows = QStringLiteral("2");
    s.cols = QStringLiteral("3");
    // The folder still holds the gallery written above, so this run asks before it empties it.
    m_boxes.queueAnswer(IDYES);
    ASSERT_EQ(WriteHtmlGallery(s, items, m_top), GalleryWriteResult::Written);
    // Two rows of three offer six cells and the three entries fill only the first row, so the
    // second is opened and closed without a cell.
    EXPECT_TRUE(Page(QStringLiteral("index001.html"))
                    .contains(QStringLiteral(
                        "\t\t\t</a></td>\r\n\t\t</tr>\r\n\t\t<tr>\r\n\t\t</tr>\r\n\t</table></center>")));

    // Page links: ten pages end without a break, eleven break after the tenth.
    const QString nav = m_out + QStringLiteral("/nav.html");
    // Writes only the start of an index page, without pictures, to try the page links at their
    // edge. One break always follows the buttons; with eleven pages a second one follows link 010,
    // and with ten none is added at the end.
    for (const int pages : {3, 10, 11}) {
        CGalleryPage p;
        ASSERT_TRUE(p.Open(nav));
        WriteIndexPageStart(p, 1, pages, QStringLiteral("t"), GalleryPageDesign{});
        // Closed before it is read back, so that the whole text is in the file.
        ASSERT_TRUE(p.Close());
        const QString text = ReadPage(nav);
        EXPECT_EQ(text.count(QStringLiteral("<br>")), pages == 11 ? 2 : 1) << pages;
        // On page 1 the way back leads to the last page, so the address must carry the number of
        // pages: index003, index010 or index011.
        EXPECT_TRUE(
            text.contains(QString::asprintf("\t\t<a href=\"index%03d.html\"><img src=\"prev.gif\"", pages)));
        EXPECT_TRUE(text.contains(QStringLiteral("\t\t<a href=\"index002.html\"><img src=\"next.gif\"")));
        if (pages == 11) {
            EXPECT_TRUE(
                text.contains(QStringLiteral("<a href=\"index010.html\">010</a></font>\r\n<br>\t\t<font "
                                             "size=\"2\"><a href=\"index011.html\">")));
        }
    }
}

// A 720 x 480 video shown at 16 : 9 has wide pixels: its first frame is
// stretched across to 853 x 480, never squeezed, and its index picture and cell
// keep that shape.
TEST_F(HtmlGalleryTest, AWideVideoKeepsItsDisplayShape)
{
    const QString video = m_sources + QStringLiteral("/wide.avi");
    ASSERT_TRUE(MakeTestVideo(video, QStringLiteral("720x480"), 1, false,
        {QStringLiteral("-c:v"), QStringLiteral("mpeg1video"), QStringLiteral("-aspect"),
            QStringLiteral("16:9")}));
    {
        CLeadEx frame;
        ASSERT_TRUE(LoadMovieFirstFrame(frame, video));
        // 480 lines at 16 : 9 need 853.33 columns, cut to 853. Here the width grows, while the 4:3
        // video above grows in height, so in both cases no picture line or column is given up.
        EXPECT_EQ(int(frame.PictureWidth()), 720 * 16 * 480 / (9 * 720)); // 853
        EXPECT_EQ(int(frame.PictureHeight()), 480);
    }
    HtmlAlbumItems items;
    Add(items, video, IT_VIDEO);
    HtmlGallerySettings s; // index pictures of long side 160
    ASSERT_EQ(WriteHtmlGallery(s, items, m_top), GalleryWriteResult::Written);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    // 160 wide, 160 / 853 x 480 high.
    EXPECT_EQ(QImage(m_folder + QStringLiteral("/index0001.jpg")).size(), QSize(160, 90));
    EXPECT_TRUE(Page(QStringLiteral("index001.html"))
                    .contains(QStringLiteral("<img src=\"index0001.jpg\" width=\"160\" height=\"90\"")));
}

// Numbers are given to the entries that remain after the videos are left out, not to places in the
// list. Otherwise the picture behind two videos would become entry 3.
TEST_F(HtmlGalleryTest, VideosLeftOutTakeNoNumberAndNoCell)
{
    HtmlAlbumItems items;
    const QString video = m_sources + QStringLiteral("/v.avi");
    ASSERT_TRUE(MakeTestVideo(video, QStringLiteral("64x48"), 1));
    Add(items, video, IT_VIDEO);
    Add(items, video, IT_VIDEO);
    HtmlGallerySettings s;
    s.includeMovie = false;
    // A list in which nothing is left still counts as written: the top page is made, and the
    // folder gets neither pages nor pictures.
    ASSERT_EQ(WriteHtmlGallery(s, items, m_top), GalleryWriteResult::Written);
    EXPECT_TRUE(ReadPage(m_top).contains(QStringLiteral("URL=photos.files/index001.html")));
    EXPECT_TRUE(
        QDir(m_folder).entryList({QStringLiteral("*.html"), QStringLiteral("*.jpg")}, QDir::Files).isEmpty());

    Add(items, Jpeg(QStringLiteral("a.jpg"), 64, 48), IT_PICTURE);
    m_boxes.queueAnswer(IDYES);
    ASSERT_EQ(WriteHtmlGallery(s, items, m_top), GalleryWriteResult::Written);
    EXPECT_TRUE(Has(QStringLiteral("gallery0001.html")));
    EXPECT_FALSE(Has(QStringLiteral("gallery0002.html")));
    // The total after the stroke must leave out the videos as well; counting the list would give
    // 0003.
    EXPECT_TRUE(Page(QStringLiteral("gallery0001.html")).contains(QStringLiteral("0001／0001")));
}

// The same folder goes through a refusal, a consent and a run with nothing to empty, so each step
// starts from what the one before left behind.
TEST_F(HtmlGalleryTest, AnExistingGalleryFolderIsEmptiedOnlyWhenTheUserSaysYes)
{
    HtmlAlbumItems items;
    Add(items, Jpeg(QStringLiteral("a.jpg"), 64, 48), IT_PICTURE);
    HtmlGallerySettings s;
    ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("/own")));
    ASSERT_TRUE(testsupport::WriteBytes(m_folder + QStringLiteral("/own/letter.txt"), "mine"));
    // A link inside to a folder elsewhere: the link goes, what it points at
    // stays.
    const QString elsewhere = testsupport::MakeTempDir(QStringLiteral("elsewhere"));
    ASSERT_TRUE(testsupport::WriteBytes(elsewhere + QStringLiteral("/keep.txt"), "keep"));
    // Emptying must remove the link itself. Following it would delete keep.txt, which lies outside
    // the gallery.
    ASSERT_TRUE(QFile::link(elsewhere, m_folder + QStringLiteral("/linked")));

    m_boxes.queueAnswer(IDNO);
    // The refusal comes before anything is written, so the user's file is still there and no top
    // page has appeared.
    EXPECT_EQ(WriteHtmlGallery(s, items, m_top), GalleryWriteResult::Declined);
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("HTML作成"));
    EXPECT_TRUE(m_boxes.lastText().contains(m_folder)) << qPrintable(m_boxes.lastText());
    // The mask drops the icon and other flags and leaves the kind of buttons.
    EXPECT_EQ(m_boxes.messages().back().type & MB_TYPEMASK, unsigned(MB_YESNO));
    EXPECT_TRUE(QFile::exists(m_folder + QStringLiteral("/own/letter.txt")));
    EXPECT_FALSE(QFile::exists(m_top));

    m_boxes.queueAnswer(IDYES);
    EXPECT_EQ(WriteHtmlGallery(s, items, m_top), GalleryWriteResult::Written);
    EXPECT_FALSE(QFile::exists(m_folder + QStringLiteral("/own")));
    EXPECT_FALSE(QFileInfo(m_folder + QStringLiteral("/linked")).isSymLink());
    EXPECT_TRUE(QFile::exists(elsewhere + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(Has(QStringLiteral("index001.html")));
    // An empty folder is used without a question.
    ASSERT_TRUE(DeleteFolderContents(m_folder));
    // Forgets the two questions above, so that the count of 0 speaks only for the run that
    // follows.
    m_boxes.clear();
    EXPECT_EQ(WriteHtmlGallery(s, items, m_top), GalleryWriteResult::Written);
    EXPECT_EQ(m_boxes.count(), 0u);
}

} // namespace

namespace {

TEST_F(HtmlGalleryTest, APageThatCannotBeCreatedIsToldAndEndsTheRun)
{
    HtmlAlbumItems items;
    Add(items, Jpeg(QStringLiteral("a.jpg"), 64, 48), IT_PICTURE);
    // A folder where the top page should go.
    ASSERT_TRUE(QDir().mkpath(m_top));
    // A folder cannot be opened as a file for writing, so the top page fails. One message is
    // expected and no index page, which shows that the run stops instead of going on to report
    // each page.
    EXPECT_EQ(WriteHtmlGallery(HtmlGallerySettings(), items, m_top), GalleryWriteResult::Failed);
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("ファイルが作成できません。"));
    EXPECT_FALSE(Has(QStringLiteral("index001.html")));
}

// Consent to empty the folder is not yet leave to destroy it: the older files must last until the
// new gallery is complete. The test cancels at half the entries and then repeats the run to its
// end.
TEST_F(HtmlGalleryTest, CancellingHalfWayLeavesTheOlderGalleryAsItWas)
{
    HtmlAlbumItems items;
    // Thirty entries give the progress bar a range of 30, which the callback checks, and leave
    // room to cancel at 15.
    for (int i = 0; i < 30; ++i)
        Add(items, Jpeg(QStringLiteral("p%1.jpg").arg(i), 320, 240), IT_PICTURE);
    HtmlGallerySettings s;
    // An older gallery: its top page and one page of its folder.
    ASSERT_TRUE(testsupport::WriteBytes(m_top, "old top"));
    ASSERT_TRUE(QDir().mkpath(m_folder));
    ASSERT_TRUE(testsupport::WriteBytes(m_folder + QStringLiteral("/index001.html"), "old index"));
    const QString parent = QFileInfo(m_top).path();
    // Hidden entries are listed too, so a working folder with a leading dot would also be noticed
    // if it stayed behind.
    const QStringList before = QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    int cancelledAt = -1;
    bool shown = false;
    m_boxes.queueAnswer(IDYES); // the folder may be emptied
    // The callback receives the progress dialog while the run is under way. It only sets up a
    // timer and returns, and the cancelling happens later from the event loop.
    const GalleryWriteResult result = WriteHtmlGallery(s, items, m_top, [&](CDlgProgressStatus& progress) {
        shown = progress.isVisible() && progress.Part().High() == 30;
        // A child of the dialog, so it ends together with it and cannot fire on a dialog that is
        // gone.
        auto* poll = new QTimer(&progress);
        QObject::connect(poll, &QTimer::timeout, &progress, [&progress, &cancelledAt] {
            // The first condition makes the timer cancel only once, although it goes on firing
            // until the dialog is destroyed.
            if (cancelledAt < 0 && progress.Part().Pos() >= 15) {
                cancelledAt = progress.Part().Pos();
                progress.OnCancel();
            }
        });
        // An interval of 0 fires whenever the event loop is turned, so the position is looked at
        // as often as the writer lets events through.
        poll->start(0);
    });
    EXPECT_EQ(result, GalleryWriteResult::Cancelled);
    EXPECT_TRUE(shown);
    // Exactly 15 and not merely 15 or more: the writer has to let events through between one entry
    // and the next, or the timer would see a later position.
    EXPECT_EQ(cancelledAt, 15);
    EXPECT_EQ(testsupport::ReadBytes(m_top), QByteArray("old top"));
    EXPECT_EQ(testsupport::ReadBytes(m_folder + QStringLiteral("/index001.html")), QByteArray("old index"));
    // Emptying the folder or moving finished pages into it early would change this list, even if
    // index001.html itself were left alone.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{QStringLiteral("index001.html")});
    EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before)
        << "nothing half-made is left beside the gallery";

    // Run to its end, the new gallery replaces the old one whole.
    m_boxes.queueAnswer(IDYES);
    EXPECT_EQ(WriteHtmlGallery(s, items, m_top), GalleryWriteResult::Written);
    EXPECT_NE(testsupport::ReadBytes(m_top), QByteArray("old top"));
    EXPECT_TRUE(Has(QStringLiteral("gallery0030.html")));
    EXPECT_TRUE(Has(QStringLiteral("gallery0030.jpg")));
    // The names beside the gallery are the same as before although the content is new, so the
    // finished run leaves no working folder or set-aside copy there either.
    EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

} // namespace
