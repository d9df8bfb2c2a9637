// Each print pattern drawn three ways (its sample page, its preview page and
// its printout through PDF), each page measured as the mean colour of six
// horizontal bands and compared with the pages these patterns gave when the
// values below were recorded. A moved, missing or extra picture, comment,
// header or calendar block changes a band.
#include "browser/datapane/folderfixture.h"
#include "print/control/vsprinter.h"
#include "print/dialog/dlgprint.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

// Six bands of three channels make the 18 numbers each recorded row below holds, so another band
// count means recording every row again.
constexpr int kBands = 6;
using Bands = std::array<double, 3 * kBands>;

// Adds up each channel over a band's pixels and divides by their number. The result runs red,
// green, blue of the top band, then of the next one down, with 255 in all three for a band that is
// plain white.
Bands Measure(const QImage& page)
{
    // In this format a scan line is an array of 32-bit QRgb values, which the cast below relies
    // on. A PNG read from disk can arrive in another format.
    const QImage img = page.convertToFormat(QImage::Format_RGB32);
    Bands out{};
    // Rounded down, so up to five rows at the bottom go unmeasured: 421 rows give bands of 70 and
    // leave out the last row.
    const int bandHeight = img.height() / kBands;
    for (int band = 0; band < kBands; ++band) {
        double r = 0, g = 0, b = 0;
        for (int y = band * bandHeight; y < (band + 1) * bandHeight; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                r += qRed(line[x]);
                g += qGreen(line[x]);
                b += qBlue(line[x]);
            }
        }
        // A null image makes this 0 and the means NaN, which no EXPECT_NEAR accepts.
        const double n = double(bandHeight) * img.width();
        out[size_t(3 * band)] = r / n;
        out[size_t(3 * band + 1)] = g / n;
        out[size_t(3 * band + 2)] = b / n;
    }
    return out;
}

class PrintKindsTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        // The base fixture runs first, since the lines below reach through m_frame.
        FolderDisplayTest::SetUp();
        m_pdf = testsupport::MakeTempDir(QStringLiteral("pdf")) + QStringLiteral("/out.pdf");
        MainFrameSettings& s = m_frame->Settings();
        s.PrintPaperSize = 9;
        s.PrintOrientation = 0;
        // The recorded calendar values hold one particular run of months, so the start is fixed
        // here.
        s.PrintStartYear = 1;
        s.PrintStartMonth = 10;
    }
    MainFrameSettings& S() { return m_frame->Settings(); }
    // n pictures with a colour each, every third one upright.
    void AddPictures(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Of seven pictures, numbers 2 and 5 are upright, which gives the turning something to
            // leave alone and something to turn.
            const bool upright = i % 3 == 2;
            QImage img(upright ? 120 : 160, upright ? 160 : 120, QImage::Format_RGB32);
            // The hue stays below 360 for any n: seven pictures get 0, 51, 102, 153, 205, 256 and
            // 307.
            img.fill(QColor::fromHsv(i * 359 / n, 220, 230));
            // A dark block in the top left corner, 80 by 40 pixels on a lying picture, shows which
            // way up the picture was drawn.
            for (int y = 0; y < img.height() / 3; ++y)
                for (int x = 0; x < img.width() / 2; ++x)
                    img.setPixel(x, y, qRgb(20, 20, 20));
            const QString path = m_sources + QStringLiteral("/k%1.png").arg(i, 2, 10, QLatin1Char('0'));
            // A failed ASSERT leaves only this helper, and the test goes on with fewer pictures in
            // m_work.
            ASSERT_TRUE(img.save(path, "PNG"));
            m_work.push_back(quint32(Import(path).ItemNo));
            ItemData item;
            item.ItemNo = qint32(m_work.back());
            ASSERT_TRUE(db().GetItem(item));
            item.Comment = QStringLiteral("Picture %1\r\nline two").arg(i);
            ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_COMMENT, item));
        }
    }
    // The sample page, each preview page and each printed page of the
    // pattern as set up, in that order.
    std::vector<std::pair<QString, Bands>> DrawAll(const QString& name)
    {
        // The caller sets the pattern in S() first; each call then opens a dialog of its own on
        // those settings.
        std::vector<std::pair<QString, Bands>> out;
        CDlgPrint dlg(S(), m_work, m_frame.get());
        dlg.SampleControl()->PageSetup().SetOutputFileName(m_pdf);
        dlg.SampleControl()->PageSetup().SetResolution(150);
        // EXPECT and not ASSERT here and below, because a fatal assertion cannot stand in a
        // function that returns a value.
        EXPECT_TRUE(dlg.OnInitDialog());
        // The preview pages are read from page 1 of this same view, so the sample has to be
        // measured before the loop draws over it.
        out.emplace_back(
            name + QStringLiteral(" sample"), Measure(dlg.SampleControl()->View().RenderPage(1, 298)));
        CPrintEngine& e = dlg.Engine();
        const int pages = e.GetPageCount();
        for (int page = 1; page <= pages; ++page) {
            e.DrawPagesProgressive(*dlg.SampleControl(), page, DM_PREVIEW);
            out.emplace_back(name + QStringLiteral(" preview %1").arg(page),
                Measure(dlg.SampleControl()->View().RenderPage(1, 298)));
        }
        // One printout writes all pages to m_pdf; the loop below turns them into images one at a
        // time.
        dlg.OnPrint();
        EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
        // With -singlefile pdftoppm writes exactly this name plus ".png", without a page number.
        const QString prefix = QFileInfo(m_pdf).path() + QStringLiteral("/page");
        for (int page = 1; page <= pages; ++page) {
            QProcess p;
            // At 36 dots per inch the 210 mm of an A4 page come to 298 pixels, the width the
            // sample and preview are rendered at.
            p.start(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-png"), QStringLiteral("-f"),
                    QString::number(page), QStringLiteral("-l"), QString::number(page),
                    QStringLiteral("-singlefile"), m_pdf, prefix});
            EXPECT_TRUE(p.waitForFinished(60000));
            const QImage image(prefix + QStringLiteral(".png"));
            EXPECT_FALSE(image.isNull()) << page;
            out.emplace_back(name + QStringLiteral(" printed %1").arg(page), Measure(image));
            // Removed so that a failing run for the next page finds no image, instead of measuring
            // this one again.
            QFile::remove(prefix + QStringLiteral(".png"));
        }
        return out;
    }

    QString m_pdf;
    // Item numbers in the order they are printed, which decides the colour expected at each place.
    std::vector<quint32> m_work;
};

TEST_F(PrintKindsTest, EachPatternDrawsThePagesItAlwaysDrew)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    // The rows stand in the order DrawAll returns them. Seven pictures fill two index pages of
    // four and three album pages of three, so album page 3 has one picture at the top and is white
    // from the third band to the fifth.
    const std::vector<std::pair<QString, Bands>> want = {
        {"index sample",
            {108.51, 163.34, 213.58, 121.55, 163.55, 162.07, 115.01, 147.16, 106.16, 107.44, 162.79, 213.52,
                121.44, 163.29, 160.98, 116.11, 148.00, 107.41}},
        {"index preview 1",
            {161.78, 88.15, 34.29, 200.62, 103.49, 32.61, 233.41, 139.53, 71.02, 46.69, 146.61, 66.80, 62.68,
                215.11, 79.35, 96.81, 233.18, 116.73}},
        {"index preview 2",
            {46.32, 70.07, 146.78, 58.73, 81.79, 214.39, 91.95, 117.75, 232.59, 207.81, 143.46, 200.33,
                227.73, 143.51, 217.95, 244.02, 163.64, 234.68}},
        {"index printed 1",
            {158.61, 85.72, 32.14, 199.15, 102.55, 31.68, 229.09, 136.04, 67.78, 43.20, 143.22, 63.34, 61.51,
                213.60, 78.55, 94.45, 229.04, 114.30}},
        {"index printed 2",
            {44.04, 67.51, 143.54, 57.74, 80.55, 212.72, 88.63, 114.06, 228.27, 204.99, 140.97, 197.55,
                226.63, 142.33, 216.84, 241.59, 162.05, 232.35}},
        {"album sample",
            {187.24, 210.92, 225.53, 205.45, 216.89, 202.09, 186.94, 210.79, 225.34, 205.86, 217.19, 202.51,
                186.52, 210.48, 224.92, 206.20, 217.44, 202.87}},
        {"album preview 1",
            {214.37, 144.45, 144.81, 246.96, 188.32, 188.62, 214.69, 203.66, 143.92, 247.34, 238.24, 188.95,
                189.12, 220.90, 175.09, 197.65, 245.88, 176.34}},
        {"album preview 2",
            {144.46, 214.38, 183.31, 188.32, 246.96, 220.90, 143.90, 184.80, 214.31, 188.95, 222.70, 247.04,
                187.29, 175.32, 220.67, 194.86, 176.68, 245.52}},
        {"album preview 3",
            {214.37, 144.46, 206.25, 246.96, 188.32, 240.16, 255.00, 255.00, 255.00, 255.00, 255.00, 255.00,
                255.00, 255.00, 255.00, 254.96, 254.96, 254.96}},
        {"album printed 1",
            {213.11, 143.28, 143.63, 245.19, 186.59, 186.89, 213.08, 201.97, 141.76, 245.69, 236.73, 188.19,
                188.04, 219.97, 173.94, 196.70, 244.16, 175.72}},
        {"album printed 2",
            {143.29, 213.13, 182.09, 186.59, 245.19, 219.15, 141.74, 182.95, 212.70, 188.19, 221.42, 245.40,
                186.19, 174.17, 219.74, 193.95, 176.07, 243.81}},
        {"album printed 3",
            {213.13, 143.29, 205.01, 245.19, 186.59, 238.39, 255.00, 255.00, 255.00, 255.00, 255.00, 255.00,
                255.00, 255.00, 255.00, 254.95, 254.95, 254.95}},
        {"calendar sample",
            {129.81, 174.94, 212.17, 133.69, 173.89, 181.10, 104.85, 139.53, 94.68, 246.07, 244.90, 246.09,
                243.81, 241.44, 242.90, 242.84, 240.10, 241.89}},
        {"calendar preview 1",
            {141.82, 56.57, 57.00, 228.87, 50.60, 51.50, 231.49, 55.08, 55.97, 246.07, 244.90, 246.09, 243.81,
                241.44, 242.90, 242.84, 240.10, 241.89}},
        {"calendar printed 1",
            {138.17, 52.75, 53.18, 228.20, 49.37, 50.27, 227.59, 52.03, 52.92, 246.08, 244.91, 246.10, 243.42,
                241.01, 242.50, 243.25, 240.56, 242.33}},
    };
    AddPictures(7);
    std::vector<std::pair<QString, Bands>> got;
    auto take
        = [&got](std::vector<std::pair<QString, Bands>> v) { got.insert(got.end(), v.begin(), v.end()); };

    // The index with turning, frames, header and footer, over two pages.
    S().PrintPrnKind = PP_INDEX;
    S().PrintTateIdx = 2;
    S().PrintYokoIdx = 2;
    S().PrintAutoDirection = 1;
    S().PrintFrame = 1;
    S().PrintHeader = 1;
    S().PrintHeaderText = QStringLiteral("Orrinda");
    S().PrintFooter = 1;
    take(DrawAll(QStringLiteral("index")));

    // The album, three pictures with their comments a page.
    S().PrintPrnKind = PP_ALBUM;
    S().PrintTateList = 3;
    S().PrintYokoList = 1;
    take(DrawAll(QStringLiteral("album")));

    // The calendar of six months from November 2005 under one picture.
    m_work.resize(1);
    S().PrintPrnKind = PP_CALENDAR;
    S().PrintCalStyle = 1;
    take(DrawAll(QStringLiteral("calendar")));

    // Fatal, because the loop indexes want by the positions of got.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, want[i].first);
        // On a page of 298 by 421 pixels a band has 20860 pixels, so five of them going from white
        // to black move a mean by 0.06 and fail.
        for (size_t k = 0; k < got[i].second.size(); ++k)
            EXPECT_NEAR(got[i].second[k], want[i].second[k], 0.05)
                << qPrintable(got[i].first) << ", band " << k / 3 << ", channel " << k % 3;
    }
}

} // namespace
