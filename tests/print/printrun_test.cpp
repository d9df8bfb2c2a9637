// Printing into PDF files and reading back what was drawn with poppler's tools.
#include "browser/datapane/folderfixture.h"
#include "platform/imaging/leadex.h"
#include "print/control/vsprinter.h"
#include "print/dialog/dlgprint.h"
#include "shell/progress/dlgprogressstatus.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <sys/stat.h>

namespace {

// Returns what the tool wrote to standard output. A tool that does not start or runs over a minute
// gives an empty string, so the caller's check of the content fails.
QString Tool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Tests that read a printout back ask this first and skip, instead of failing, on a machine
// without the tools.
bool HaveTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The save dialog a printout without printer asks, answering a path of the
// test's (or cancelling, with an empty one).
class FakePrintFileChooser final : public IPrintFileChooser
{
public:
    QString Run(QWidget*, const QString& suggested) override
    {
        // Every call is recorded, cancelled or not, so the length of the list tells how often a
        // printout asked for a file.
        suggestions << suggested;
        return answer;
    }
    // Empty until a test sets it, so the first printout counts as cancelled.
    QString answer;
    QStringList suggestions;
};

// A test fills m_work and the settings, opens the dialog, prints, and then compares the PDF with
// the part positions the dialog's engine still holds. The parts are in twips and the PDF in
// points, so positions are divided by 20 before they are compared.
class PrintRunTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        m_pdf = testsupport::MakeTempDir(QStringLiteral("pdf")) + QStringLiteral("/out.pdf");
        MainFrameSettings& s = m_frame->Settings();
        s.PrintPaperSize = 9;
        s.PrintOrientation = 0;
    }
    MainFrameSettings& S() { return m_frame->Settings(); }
    // n solid pictures, each its own colour.
    void AddPictures(int n)
    {
        for (int i = 0; i < n; ++i) {
            // With 25 pictures neighbouring hues are at least 14 degrees apart, which moves one
            // channel by about 46, so Near does not take a picture for the one next to it.
            const QColor c = QColor::fromHsv(i * 359 / n, 220, 230);
            m_colours.push_back(c);
            QImage img(160, 120, QImage::Format_RGB32);
            img.fill(c);
            const QString path = m_sources + QStringLiteral("/c%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            // JPEG changes the colours a little, which is one reason the tests compare with Near
            // and not for equality.
            ASSERT_TRUE(img.save(path, "JPEG", 95));
            m_work.push_back(quint32(Import(path).ItemNo));
        }
    }
    // Call this after the settings and pictures are in place. The output name and resolution are
    // set before OnInitDialog, and the dialog is handed back alive so that its engine can be asked
    // for the parts after printing.
    std::unique_ptr<CDlgPrint> OpenDialog()
    {
        auto dlg = std::make_unique<CDlgPrint>(S(), m_work, m_frame.get());
        dlg->SampleControl()->PageSetup().SetOutputFileName(m_pdf);
        dlg->SampleControl()->PageSetup().SetResolution(150);
        EXPECT_TRUE(dlg->OnInitDialog());
        return dlg;
    }
    // The page counts from 1 within the PDF, whatever number its footer shows. At 72 dots per inch
    // a pixel is a point, or 20 twips, and A4 is 595 pixels wide.
    QImage Page(int page)
    {
        const QString prefix = QFileInfo(m_pdf).path() + QStringLiteral("/page");
        Tool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-f"),
                QString::number(page), QStringLiteral("-l"), QString::number(page),
                QStringLiteral("-singlefile"), m_pdf, prefix});
        return QImage(prefix + QStringLiteral(".png"));
    }
    QString Text(int page)
    {
        // The closing "-" sends the text to standard output, where Tool picks it up. It ends with
        // a form feed, which the callers' trimmed() takes off along with the blanks.
        return Tool(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                QStringLiteral("-layout"), m_pdf, QStringLiteral("-")});
    }
    static bool Near(QColor a, QColor b)
    {
        // All three channels must be less than 24 apart: 220, 40, 40 matches 200, 50, 45 but not
        // 196, 40, 40.
        return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24
            && std::abs(a.blue() - b.blue()) < 24;
    }

    QString m_pdf;
    std::vector<quint32> m_work;
    // Runs parallel to m_work, but only AddPictures fills it; tests that import a picture
    // themselves compare with colours of their own.
    std::vector<QColor> m_colours;
};

TEST_F(PrintRunTest, AnIndexOfTwentyFivePicturesOnTwoA4Pages)
{
    if (!HaveTools())
        GTEST_SKIP() << "poppler-utils missing";
    AddPictures(25);
    S().PrintPrnKind = PP_INDEX;
    // Four times six is 24 pictures a page, so the 25th alone makes the second page.
    S().PrintTateIdx = 4;
    S().PrintYokoIdx = 6;
    S().PrintFooter = 1;
    S().PrintFooterPosition = 2;
    // The footer counts from here, so the two pages are expected to show 5 and 6.
    S().PrintStartPage = 5;
    auto dlg = OpenDialog();
    EXPECT_EQ(dlg->Engine().GetPageCount(), 2);
    dlg->OnPrint();
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    const QString info = Tool(QStringLiteral("pdfinfo"), {m_pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << qPrintable(info);
    // A4 is 595.28 by 841.89 points; the pattern takes the height cut to 841 or rounded to 842,
    // with or without decimals.
    EXPECT_TRUE(info.contains(
        QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"))))
        << qPrintable(info);
    const CPrintEngine& e = dlg->Engine();
    for (int page = 1; page <= 2; ++page) {
        const QImage image = Page(page);
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.width(), 595);
        // Positions 0 to 23 on page 1; on page 2 the minimum of 25 and 48 leaves only 24.
        for (int i = (page - 1) * 24; i < std::min(25, page * 24); ++i) {
            const PicturePart& p = e.m_pictures[size_t(i)];
            // The centre keeps well away from the edges, where rounding to whole pixels could hit
            // the paper.
            const QPoint centre(int((p.left + p.width / 2) / 20), int((p.top + p.height / 2) / 20));
            EXPECT_TRUE(Near(image.pixelColor(centre), m_colours[size_t(i)]))
                << "position " << i << " at " << centre.x() << "," << centre.y() << ": "
                << qPrintable(image.pixelColor(centre).name()) << " not "
                << qPrintable(m_colours[size_t(i)].name());
        }
        if (page == 2) {
            // Only position 24 is on the second page: where position 1 would be
            // is white.
            const PicturePart& p = e.m_pictures[1];
            const QPoint centre(int((p.left + p.width / 2) / 20), int((p.top + p.height / 2) / 20));
            EXPECT_EQ(image.pixelColor(centre), QColor(Qt::white));
        }
    }
    // Equality also shows that the page number is the only text on the page.
    EXPECT_EQ(Text(1).trimmed(), QStringLiteral("5"));
    EXPECT_EQ(Text(2).trimmed(), QStringLiteral("6"));
    // The footer sits at the right, below the printed area.
    const QString bbox = Tool(QStringLiteral("pdftotext"),
        {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
            QStringLiteral("1"), m_pdf, QStringLiteral("-")});
    // The two groups catch the left and top edge of the word "5" in points, with y counted down
    // from the top of the page.
    const auto m
        = QRegularExpression(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>5<")).match(bbox);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(bbox);
    // The page is 595 points wide and 842 high, so this asks for the bottom right corner.
    EXPECT_GT(m.captured(1).toDouble(), 500);
    EXPECT_GT(m.captured(2).toDouble(), 780);
}

TEST_F(PrintRunTest, ALandscapePictureIsTurnedClockwiseIntoItsPortraitCell)
{
    if (!HaveTools())
        GTEST_SKIP() << "poppler-utils missing";
    // Left half red, right half blue, a white stripe at the top: turned a quarter
    // clockwise the red half is on top, the stripe at the right.
    QImage img(1200, 800, QImage::Format_RGB32);
    img.fill(QColor(30, 60, 220));
    QPainter painter(&img);
    // Drawn before the stripe, which then lies over both halves and takes 120 of 800 rows, or 15
    // percent of the height.
    painter.fillRect(0, 0, 600, 800, QColor(220, 40, 40));
    painter.fillRect(0, 0, 1200, 120, Qt::white);
    // The painter has to let go of the image before it is saved.
    painter.end();
    const QString path = m_sources + QStringLiteral("/landscape.jpg");
    ASSERT_TRUE(img.save(path, "JPEG", 95));
    m_work.push_back(quint32(Import(path).ItemNo));
    S().PrintPrnKind = PP_INDEX;
    S().PrintTateIdx = 4;
    S().PrintYokoIdx = 6;
    S().PrintAutoDirection = 1;
    S().PrintPicSizeSet = 0;
    auto dlg = OpenDialog();
    dlg->OnPrint();
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    const PicturePart& p = dlg->Engine().m_pictures[0];
    ASSERT_GT(p.height, p.width) << "placed upright in its cell";
    // 1200 by 800 turned on its side is 1.5 times as high as wide.
    EXPECT_NEAR(p.height / p.width, 1.5, 0.02) << "with the picture's proportions";
    const QImage page = Page(1);
    ASSERT_FALSE(page.isNull());
    // Points of the part in page pixels (72 dpi: 20 twips a pixel).
    auto at = [&](double fx, double fy) {
        // fx and fy are fractions of the printed part, so 0.4, 0.25 is a point left of the middle
        // in the upper half.
        return page.pixelColor(QPoint(int((p.left + fx * p.width) / 20), int((p.top + fy * p.height) / 20)));
    };
    const QColor red(220, 40, 40), blue(30, 60, 220);
    EXPECT_TRUE(Near(at(0.4, 0.25), red)) << qPrintable(at(0.4, 0.25).name());
    EXPECT_TRUE(Near(at(0.4, 0.75), blue)) << qPrintable(at(0.4, 0.75).name());
    // The stripe now takes the right 15 percent, from 0.85 on, so 0.95 lies inside it.
    EXPECT_TRUE(Near(at(0.95, 0.5), Qt::white)) << qPrintable(at(0.95, 0.5).name());
    // A turn the other way would put the stripe here and the red half at the bottom.
    EXPECT_TRUE(Near(at(0.05, 0.25), red)) << qPrintable(at(0.05, 0.25).name());
}

TEST_F(PrintRunTest, PagesTwoToThreeOfFive)
{
    if (!HaveTools())
        GTEST_SKIP() << "poppler-utils missing";
    AddPictures(10);
    S().PrintPrnKind = PP_INDEX;
    // Two pictures a page spread ten over five pages.
    S().PrintTateIdx = 1;
    S().PrintYokoIdx = 2;
    S().PrintFooter = 1;
    S().PrintStartPage = 5;
    auto dlg = OpenDialog();
    EXPECT_EQ(dlg->Engine().GetPageCount(), 5);
    // Set on the open dialog after OnInitDialog; OnPrint reads the range from these fields.
    dlg->m_bPrintAll = false;
    dlg->m_nPrintFrom = 2;
    dlg->m_nPrintTo = 3;
    dlg->OnPrint();
    const QString info = Tool(QStringLiteral("pdfinfo"), {m_pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << qPrintable(info);
    // A page keeps the number it has in the whole printout: counting from 5, page 2 shows 6,
    // although it is the first page of this PDF.
    EXPECT_EQ(Text(1).trimmed(), QStringLiteral("6"));
    EXPECT_EQ(Text(2).trimmed(), QStringLiteral("7"));
    // A range past the page count is kept inside it.
    dlg->m_nPrintFrom = 4;
    // Of 4 to 9 only pages 4 and 5 exist, which makes two again.
    dlg->m_nPrintTo = 9;
    dlg->OnPrint();
    EXPECT_TRUE(Tool(QStringLiteral("pdfinfo"), {m_pdf})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
}

TEST_F(PrintRunTest, AnAlbumPagePutsTheCommentBesideItsPicture)
{
    if (!HaveTools())
        GTEST_SKIP() << "poppler-utils missing";
    AddPictures(2);
    ItemData item;
    item.ItemNo = qint32(m_work[0]);
    ASSERT_TRUE(db().GetItem(item));
    // Stored with a carriage return and line feed; the checks below want the break on paper but no
    // stray carriage return in the text.
    item.Comment = QStringLiteral("Morning\r\nWalk");
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_COMMENT, item));
    S().PrintPrnKind = PP_ALBUM;
    auto dlg = OpenDialog();
    dlg->OnPrint();
    const QString text = Text(1);
    EXPECT_TRUE(text.contains(QStringLiteral("Morning"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(u'\r'));
    const QString bbox
        = Tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), m_pdf, QStringLiteral("-")});
    const auto morning
        = QRegularExpression(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>Morning<"))
              .match(bbox);
    const auto walk
        = QRegularExpression(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>Walk<")).match(bbox);
    ASSERT_TRUE(morning.hasMatch() && walk.hasMatch()) << qPrintable(bbox);
    const PicturePart& p = dlg->Engine().m_pictures[0];
    // The word has to start right of the picture's right edge, with the part's twips turned into
    // points.
    EXPECT_GT(morning.captured(1).toDouble(), (p.left + p.width) / 20);
    // The top of the word lies above the picture's bottom edge, so the comment is beside it and
    // not underneath.
    EXPECT_LT(morning.captured(2).toDouble(), (p.top + p.height) / 20);
    // The line break stays a line break.
    EXPECT_GT(walk.captured(2).toDouble(), morning.captured(2).toDouble());
}

TEST_F(PrintRunTest, APictureThatDoesNotDecodeEndsTheRunAndLeavesNoFile)
{
    AddPictures(3);
    ItemData item;
    QString folder;
    ASSERT_TRUE(g_DesktopManager.GetItemFolder(qint32(m_work[1]), &item, &folder, false));
    // The file stays in place and only its content is spoilt, so the run meets a picture that
    // fails to decode, not one that is missing. It is the second of three, with a good one before
    // it.
    ASSERT_TRUE(testsupport::WriteBytes(folder + item.Title + QStringLiteral(".jpg"), QByteArray(300, 'x')));
    auto dlg = OpenDialog();
    dlg->OnPrint();
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral("異常な処理が行われました。正常に印刷することができませんでした。"));
    EXPECT_FALSE(QFile::exists(m_pdf));
    // The dialog is back in preview after the failure and can still be used.
    EXPECT_TRUE(dlg->SampleControl()->Preview());
    // On screen the broken file shows the missing-picture mark.
    CPrintEngine& e = dlg->Engine();
    // The same part goes through the screen path, which puts a picture 100 pixels wide in its
    // place instead of failing. The NaN check guards the size worked out from it.
    ASSERT_TRUE(e.LoadPartForScreen(1));
    EXPECT_EQ(e.m_pictures[1].image->PictureWidth(), 100);
    EXPECT_FALSE(std::isnan(e.m_pictures[1].width));
}

TEST_F(PrintRunTest, ALargePictureIsHandedOverAtTheLimit)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    QImage big(6000, 4000, QImage::Format_RGB32);
    big.fill(QColor(30, 90, 160));
    const QString path = m_sources + QStringLiteral("/big.jpg");
    ASSERT_TRUE(big.save(path, "JPEG", 80));
    m_work.push_back(quint32(Import(path).ItemNo));
    // A3 lying is 420 mm wide, or 9921 pixels at 600 dots per inch, so the paper has room for far
    // more than the 4000 pixels expected below.
    S().PrintPaperSize = 8; // A3
    S().PrintOrientation = 1;
    S().PrintTateIdx = 1;
    S().PrintYokoIdx = 1;
    // Built by hand because OpenDialog prints at 150 dots per inch, where the whole sheet is only
    // 2480 pixels wide and the limit would not come into play.
    auto dlg = std::make_unique<CDlgPrint>(S(), m_work, m_frame.get());
    dlg->SampleControl()->PageSetup().SetOutputFileName(m_pdf);
    dlg->SampleControl()->PageSetup().SetResolution(600);
    ASSERT_TRUE(dlg->OnInitDialog());
    dlg->OnPrint();
    const QString list = Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), m_pdf});
    // The longer side becomes 4000 and the shorter 4000 * 4000 / 6000, rounded down to 2666. The
    // blanks around the numbers keep longer ones from matching.
    EXPECT_TRUE(list.contains(QRegularExpression(QStringLiteral("\\s4000\\s+2666\\s")))) << qPrintable(list);
}

TEST_F(PrintRunTest, WithoutAPrinterThePagesGoToThePdfFileTheUserNames)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    if (!HaveTools())
        GTEST_SKIP() << "poppler-utils missing";
    AddPictures(3);
    S().PrintPrnKind = PP_INDEX;
    S().PrintTateIdx = 2;
    S().PrintYokoIdx = 2;
    // Declared before the seams that point to it, so that it outlives them.
    FakePrintFileChooser chooser;
    ScopedSeams seams(SeamSet().set<IPrintFileChooser>(&chooser));
    auto dlg = std::make_unique<CDlgPrint>(S(), m_work, m_frame.get());
    // No output file name is set here, unlike in OpenDialog, so the printout has to ask for one.
    dlg->SampleControl()->PageSetup().SetResolution(150);
    ASSERT_TRUE(dlg->OnInitDialog());
    EXPECT_EQ(dlg->GetDlgItem<QLabel>(IDC_PRINT_PRINTER_NAME)->text(), QStringLiteral("PDF ファイル"));
    // The preview needs no printer: the sample page shows the pictures.
    EXPECT_GT(dlg->SampleControl()->PageOps(1).size(), 0u);

    // Cancelling the save dialog prints nothing and says nothing.
    dlg->OnPrint();
    ASSERT_EQ(chooser.suggestions.size(), 1);
    EXPECT_TRUE(chooser.suggestions[0].endsWith(QStringLiteral(".pdf")));
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());

    // A name without extension gets ".pdf"; the page is the A4 sheet with the
    // pictures where their parts are.
    chooser.answer = m_pdf.chopped(4);
    dlg->OnPrint();
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    ASSERT_TRUE(QFile::exists(m_pdf));
    const QString info = Tool(QStringLiteral("pdfinfo"), {m_pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << qPrintable(info);
    const QImage image = Page(1);
    ASSERT_EQ(image.width(), 595);
    for (int i = 0; i < 3; ++i) {
        const PicturePart& p = dlg->Engine().m_pictures[size_t(i)];
        const QPoint centre(int((p.left + p.width / 2) / 20), int((p.top + p.height / 2) / 20));
        EXPECT_TRUE(Near(image.pixelColor(centre), m_colours[size_t(i)])) << i;
    }
    // Hidden files are listed too, so a leftover partial file shows up even with a leading dot.
    EXPECT_EQ(QDir(QFileInfo(m_pdf).path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden),
        QStringList());
    // The file was for that printout: the next one asks again.
    dlg->OnPrint();
    // One question each for the cancelled printout, the named one and this one.
    EXPECT_EQ(chooser.suggestions.size(), 3);
}

// The printout is the user's file: it gets what the umask leaves of read and
// write for everyone, as a file the user saves directly does.
TEST_F(PrintRunTest, ThePdfFileGetsTheModeTheUmaskGives)
{
    AddPictures(1);
    S().PrintPrnKind = PP_INDEX;
    // The modes expected are 0644, 0640 and 0600.
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077)}) {
        SCOPED_TRACE(mask);
        // The umask belongs to the whole process, so it is put back right after printing, before
        // an ASSERT can leave the test.
        const mode_t before = ::umask(mask);
        // Each round has to create the file anew, since the umask acts only on creation.
        QFile::remove(m_pdf);
        auto dlg = OpenDialog();
        dlg->OnPrint();
        ::umask(before);
        EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
        struct stat st {
        };
        ASSERT_EQ(::stat(QFile::encodeName(m_pdf).constData(), &st), 0);
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    }
}

TEST_F(PrintRunTest, CancellingHalfWayOrAFailingPictureLeavesTheOldFileAsItWas)
{
    AddPictures(6);
    S().PrintPrnKind = PP_INDEX;
    // One picture a page, so the progress position can be read as a count of pages.
    S().PrintTateIdx = 1;
    S().PrintYokoIdx = 1;
    // Only the bytes matter: the checks compare the file with this text and never open it as a
    // PDF.
    const QByteArray old = "%PDF-1.4 an older printout\n";
    ASSERT_TRUE(testsupport::WriteBytes(m_pdf, old));
    auto dlg = OpenDialog();
    ASSERT_EQ(dlg->Engine().GetPageCount(), 6);
    // Stays -1 if the hook or the cancel never runs, which the checks after OnPrint would show.
    int shownAt = -1, cancelledAt = -1;
    // The hook gets the progress window at position 0, already visible and with no page done.
    dlg->Engine().OnPrintProgress = [&](CDlgProgressStatus& progress) {
        shownAt = progress.Part().Pos();
        EXPECT_TRUE(progress.isVisible());
        // Cancel is pressed once three pages are done.
        auto* poll = new QTimer(&progress);
        QObject::connect(poll, &QTimer::timeout, &progress, [&progress, &cancelledAt] {
            // The first condition keeps later ticks from cancelling again.
            if (cancelledAt < 0 && progress.Part().Pos() >= 3) {
                cancelledAt = progress.Part().Pos();
                progress.OnCancel();
            }
        });
        // An interval of 0 fires on each pass of the event loop, which lets the test catch
        // position 3 exactly and not a later one.
        poll->start(0);
    };
    dlg->OnPrint();
    EXPECT_EQ(shownAt, 0);
    EXPECT_EQ(cancelledAt, 3);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    EXPECT_EQ(testsupport::ReadBytes(m_pdf), old);
    // The old file is alone in its folder, so the cancelled run left no partial file beside it.
    EXPECT_EQ(QDir(QFileInfo(m_pdf).path()).entryList(QDir::Files | QDir::Hidden),
        QStringList{QFileInfo(m_pdf).fileName()});
    EXPECT_TRUE(dlg->SampleControl()->Preview());

    // A picture that no longer decodes ends the run with the message, and the
    // old file stays too.
    ItemData item;
    QString folder;
    // The fifth of six, so the run has good pages behind it when it fails.
    ASSERT_TRUE(g_DesktopManager.GetItemFolder(qint32(m_work[4]), &item, &folder, false));
    ASSERT_TRUE(testsupport::WriteBytes(folder + item.Title + QStringLiteral(".jpg"), QByteArray(300, 'x')));
    // Cleared so that nothing but the broken picture can end this run.
    dlg->Engine().OnPrintProgress = nullptr;
    dlg->OnPrint();
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral("異常な処理が行われました。正常に印刷することができませんでした。"));
    EXPECT_EQ(testsupport::ReadBytes(m_pdf), old);
    EXPECT_EQ(QDir(QFileInfo(m_pdf).path()).entryList(QDir::Files | QDir::Hidden),
        QStringList{QFileInfo(m_pdf).fileName()});
}

} // namespace

TEST_F(PrintRunTest, AnAlbumPageKeepsTheMarginsAndCommentsOfItsSample)
{
    if (!HaveTools())
        GTEST_SKIP() << "poppler-utils missing";
    // Three pictures, the first two with comments; margins of 10 mm on the
    // margin page (stored one above) and a gap of 4 mm.
    AddPictures(3);
    // Single words, because pdftotext -bbox lists each word by itself and the pattern below looks
    // for one.
    const QString comments[] = {QStringLiteral("Harbour"), QStringLiteral("Lantern")};
    for (int i = 0; i < 2; ++i) {
        ItemData item;
        item.ItemNo = qint32(m_work[size_t(i)]);
        ASSERT_TRUE(db().GetItem(item));
        item.Comment = comments[i];
        ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_COMMENT, item));
    }
    S().PrintPrnKind = PP_ALBUM;
    S().PrintTateList = 4;
    S().PrintMarginTop = S().PrintMarginLeft = S().PrintMarginBottom = S().PrintMarginRight = 11;
    S().PrintMarginSpace = 4;
    // Without header and footer the comments are the only text the page should have.
    S().PrintHeader = S().PrintFooter = 0;
    auto dlg = OpenDialog();
    dlg->OnPrint();
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    const QImage page = Page(1);
    ASSERT_FALSE(page.isNull());
    ASSERT_EQ(page.width(), 595);
    // At 72 dots per inch a millimetre is 72 / 25.4 pixels: the first
    // picture's top left corner stands 11 mm in from both edges, where the
    // sample puts its sample picture.
    const double mm = 72 / 25.4;
    // The first column and row holding the first picture's colour give its left and top edge. The
    // searches stay in the top quarter and the left half, and each break ends only the inner loop;
    // the outer one stops because the value is no longer -1.
    int firstColumn = -1, firstRow = -1;
    for (int x = 0; x < page.width() && firstColumn < 0; ++x)
        for (int y = 0; y < page.height() / 4; ++y)
            if (Near(page.pixelColor(x, y), m_colours[0])) {
                firstColumn = x;
                break;
            }
    for (int y = 0; y < page.height() && firstRow < 0; ++y)
        for (int x = 0; x < page.width() / 2; ++x)
            if (Near(page.pixelColor(x, y), m_colours[0])) {
                firstRow = y;
                break;
            }
    // 11 mm are 31.2 pixels, and 1.5 allows for the rounding and soft edge of the drawn picture.
    EXPECT_NEAR(firstColumn, 11 * mm, 1.5);
    EXPECT_NEAR(firstRow, 11 * mm, 1.5);
    double left = 0, top = 0, cw = 0, ch = 0, pw = 0, ph = 0;
    // The cell the engine works out for the sample control must agree with the printed part to
    // within one twip.
    dlg->Engine().GetCellRect(*dlg->SampleControl(), 0, &left, &top, &cw, &ch, &pw, &ph);
    const PicturePart& first = dlg->Engine().m_pictures[0];
    EXPECT_NEAR(first.left, left, 1);
    EXPECT_NEAR(first.top, top, 1);
    // Nothing is printed in the margins.
    for (int y = 0; y < page.height(); ++y)
        for (int x : {0, 5, int(10 * mm), page.width() - int(10 * mm), page.width() - 1})
            ASSERT_EQ(page.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
    // Each comment stands right of its picture, in its row; the third
    // picture has none.
    const QString bbox
        = Tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), m_pdf, QStringLiteral("-")});
    for (int i = 0; i < 2; ++i) {
        const auto word = QRegularExpression(
            QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>%1<").arg(comments[i]))
                              .match(bbox);
        ASSERT_TRUE(word.hasMatch()) << qPrintable(comments[i]) << qPrintable(bbox);
        const PicturePart& p = dlg->Engine().m_pictures[size_t(i)];
        EXPECT_GT(word.captured(1).toDouble(), (p.left + p.width) / 20);
        // The top of the word lies between the top and bottom of its own picture, which ties each
        // comment to its row.
        EXPECT_GE(word.captured(2).toDouble(), p.top / 20);
        EXPECT_LT(word.captured(2).toDouble(), (p.top + p.height) / 20);
    }
    // The whole text of the page, split at blanks, is the two comments in order, so the third
    // picture brought no text of its own.
    EXPECT_EQ(Text(1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts),
        QStringList(std::begin(comments), std::end(comments)));
}
