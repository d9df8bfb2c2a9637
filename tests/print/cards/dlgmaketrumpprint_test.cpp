// The card printing dialog over a paper table and back picture of the test's
// own: its opening state and counts, printing to PDF (pages and the backs'
// colour where their labels are), the recorded operations of composed pages,
// the printer set-up and the preview.
#include "print/cards/cardface.h"
#include "print/cards/dlgmaketrump.h"
#include "print/cards/dlgmaketrumppreview.h"
#include "print/cards/dlgmaketrumpprint.h"
#include "print/control/vsprinter.h"
#include "shell/progress/dlgprogressstatus.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

constexpr double kMm = 1440.0 / 25.4;
const QColor kBackColour(0, 0, 200);

// A 2 x 5 paper whose right margin differs from its left one, and a paper of
// one 60 x 90 mm label.
QByteArray PaperTable()
{
    return "PaperNo=1\r\nPaperName=Ten\r\nPaparVarious=Cards\r\nPaperMatrixW=2\r\nPaperMatrixH=5\r\n"
           "PaperMaker=Us\r\nPaperTypeName=T10\r\nPaperMount=A4\r\nPaperTypeNum=9\r\nPaperOrientation=0\r\n"
           "PaperSizeW=210\r\nPaperSizeH=297\r\nPaperTopM=11\r\nPaperBottomM=11\r\nPaperLeftM=10\r\n"
           "PaperRightM=14\r\nCardSizeW=91\r\nCardSizeH=55\r\nCardIntervalW=2\r\nCardIntervalH=0\r\n"
           "PaperNo=5\r\nPaperName=One\r\nPaparVarious=Cards\r\nPaperMatrixW=1\r\nPaperMatrixH=1\r\n"
           "PaperMaker=Us\r\nPaperTypeName=T1\r\nPaperMount=A4\r\nPaperTypeNum=9\r\nPaperOrientation=0\r\n"
           "PaperSizeW=210\r\nPaperSizeH=297\r\nPaperTopM=20\r\nPaperBottomM=20\r\nPaperLeftM=20\r\n"
           "PaperRightM=20\r\nCardSizeW=60\r\nCardSizeH=90\r\nCardIntervalW=0\r\nCardIntervalH=0\r\n";
}

QString Tool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class FakePrintFileChooser final : public IPrintFileChooser
{
public:
    QString Run(QWidget*, const QString&) override
    {
        ++runs;
        return answer;
    }
    QString answer;
    int runs = 0;
};

class FakePrinterDialog final : public IPrinterDialog
{
public:
    bool Run(QWidget*, QPrinter& printer) override
    {
        ++runs;
        if (change)
            change(printer);
        return true;
    }
    std::function<void(QPrinter&)> change;
    int runs = 0;
};

class CardPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedProgramDir = g_ProgramDir;
        g_ProgramDir = testsupport::MakeTempDir(QStringLiteral("program")) + u'/';
        ASSERT_TRUE(
            testsupport::WriteBytes(g_ProgramDir + QStringLiteral("TrPrintPaperInfo.dat"), PaperTable()));
        ASSERT_TRUE(QDir().mkpath(g_ProgramDir + QStringLiteral("TrBkImage")));
        QImage back(60, 40, QImage::Format_RGB32);
        back.fill(kBackColour);
        ASSERT_TRUE(back.save(g_ProgramDir + QStringLiteral("TrBkImage/back.bmp"), "BMP"));
        m_pdf = testsupport::MakeTempDir(QStringLiteral("pdf")) + QStringLiteral("/cards.pdf");

        m_design = std::make_unique<CDlgMakeTrump>();
        m_design->GetDlgItem<QListWidget>(1501)->addItem(QStringLiteral("back.bmp"));
        m_design->GetDlgItem<QListWidget>(1501)->setCurrentRow(0);
        m_design->GetDlgItem<QRadioButton>(1213)->setChecked(true); // style 0
        m_dlg = std::make_unique<CDlgMakeTrumpPrint>(*m_design);
        m_dlg->Control().PageSetup().SetOutputFileName(m_pdf);
        m_dlg->m_printerCount = [] { return 0; };
        ASSERT_TRUE(m_dlg->OnInitDialog());
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }
    void TearDown() override
    {
        m_dlg.reset();
        m_design.reset();
        g_ProgramDir = m_savedProgramDir;
    }
    QString PageText() { return m_dlg->GetDlgItem<QLineEdit>(1536)->text(); }
    void Mode(int id) { m_dlg->GetDlgItem<QRadioButton>(id)->click(); }
    void Click(int id) { m_dlg->GetDlgItem<QAbstractButton>(id)->click(); }
    void Label(int row, int column) { Click(1537 + 4 * row + column); }
    void SelectCards(const QList<int>& cards)
    {
        auto* list = m_dlg->GetDlgItem<QListWidget>(1530);
        for (int card : cards)
            list->item(card - 1)->setSelected(true);
    }
    void Type(int id, const QString& text) { m_dlg->GetDlgItem<QLineEdit>(id)->setText(text); }
    // Composes the job into a preview control; its recorded pages.
    CVSPrinter& Composed()
    {
        m_preview = std::make_unique<CVSPrinter>();
        m_preview->PageSetup().SetOutputFileName(m_pdf);
        EXPECT_TRUE(m_dlg->PrepareCardJob(*m_preview, false));
        m_dlg->SetPrinting(false);
        m_composed = m_dlg->ComposeCardPages(*m_preview);
        return *m_preview;
    }
    static std::vector<PrintOp> Ops(const CVSPrinter& c, int page, PrintOp::Kind kind, int penStyle = -1)
    {
        std::vector<PrintOp> out;
        for (const PrintOp& op : c.PageOps(page))
            if (op.kind == kind && (penStyle < 0 || op.penStyle == penStyle))
                out.push_back(op);
        return out;
    }
    // The first page's size in points.
    QSizeF PdfPageSize()
    {
        const QString info = Tool(QStringLiteral("pdfinfo"), {m_pdf});
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
        return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
    }
    int PdfPages()
    {
        const QString info = Tool(QStringLiteral("pdfinfo"), {m_pdf});
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    QImage PdfPage(int page)
    {
        const QString prefix = QFileInfo(m_pdf).path() + QStringLiteral("/page");
        Tool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-f"),
                QString::number(page), QStringLiteral("-l"), QString::number(page),
                QStringLiteral("-singlefile"), m_pdf, prefix});
        return QImage(prefix + QStringLiteral(".png"));
    }

    testsupport::MessageRecorder m_boxes;
    std::unique_ptr<CDlgMakeTrump> m_design;
    std::unique_ptr<CDlgMakeTrumpPrint> m_dlg;
    std::unique_ptr<CVSPrinter> m_preview;
    bool m_composed = false;
    QString m_pdf;

private:
    QString m_savedProgramDir;
};

TEST_F(CardPrintTest, OpensOnAllFacesAndCountsThePages)
{
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    EXPECT_TRUE(m_dlg->GetDlgItem<QRadioButton>(1602)->isChecked());
    EXPECT_TRUE(m_dlg->GetDlgItem<QRadioButton>(1204)->isChecked());
    EXPECT_EQ(m_dlg->GetDlgItem<QLineEdit>(1529)->text(), QStringLiteral("54"));
    EXPECT_EQ(m_dlg->GetDlgItem<QSpinBox>(1526)->value(), 0);
    EXPECT_EQ(m_dlg->GetDlgItem<QSpinBox>(1527)->value(), 0);
    EXPECT_EQ(m_dlg->CurrentPaper(), 0);
    EXPECT_TRUE(m_dlg->GetDlgItem<QPlainTextEdit>(1525)->toPlainText().contains(
        QStringLiteral("【台紙】A4(210mm x 297mm)")));
    EXPECT_EQ(PageText(), QStringLiteral("1/6 ページ"));
    EXPECT_FALSE(m_dlg->GetDlgItem(1537)->isEnabled());
    EXPECT_TRUE(m_dlg->GetDlgItem(1539)->isHidden()); // a third column on a 2-column paper
    EXPECT_FALSE(m_dlg->GetDlgItem(1545)->isHidden());

    // Six marks make 60 labels, still 6 pages; a seventh makes 7.
    Mode(1205);
    for (int i = 0; i < 6; ++i)
        Label(i / 2, i % 2);
    EXPECT_EQ(m_dlg->CardCount(), 60);
    EXPECT_EQ(m_dlg->PageCount(), 6);
    Click(1523); // the next page's grid
    EXPECT_EQ(m_dlg->CurrentPage(), 2);
    Label(0, 0);
    EXPECT_EQ(m_dlg->PageCount(), 7);
    EXPECT_EQ(PageText(), QStringLiteral("2/7 ページ"));
    for (int i = 0; i < 8; ++i)
        Click(1523);
    EXPECT_EQ(m_dlg->CurrentPage(), 7);
    // Marks count under "全ラベル" too.
    Mode(1204);
    EXPECT_EQ(m_dlg->PageCount(), 7);

    // Chosen faces with none chosen: nothing to print.
    Mode(1603);
    EXPECT_EQ(PageText(), QStringLiteral("1/0 ページ"));
    EXPECT_FALSE(m_dlg->GetDlgItem(1)->isEnabled());
    EXPECT_FALSE(m_dlg->GetDlgItem(1324)->isEnabled());
    SelectCards({2, 40});
    EXPECT_EQ(m_dlg->CardCount(), 9);

    // Another paper clears every mark.
    m_dlg->GetDlgItem<QTreeWidget>(1524)->setCurrentItem(
        m_dlg->GetDlgItem<QTreeWidget>(1524)->topLevelItem(1));
    EXPECT_EQ(m_dlg->CardCount(), 2);
    EXPECT_EQ(m_dlg->CurrentPage(), 1);
    m_dlg->GetDlgItem<QTreeWidget>(1524)->setCurrentItem(
        m_dlg->GetDlgItem<QTreeWidget>(1524)->topLevelItem(0));
    Mode(1205);
    EXPECT_FALSE(m_dlg->GetDlgItem<QPushButton>(1537)->isChecked());

    // The count of backs is kept within 1 to 54.
    Mode(1601);
    struct Case {
        const char* typed;
        const char* left; // the text once the box loses the focus
        int pages;
    };
    const Case cases[] = {{"80", "54", 6}, {"0", "1", 1}, {"12", "12", 2}, {"-3", "1", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(1529, QString::fromLatin1(c.typed));
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(m_dlg->GetDlgItem(1529), &out);
        EXPECT_EQ(m_dlg->GetDlgItem<QLineEdit>(1529)->text(), QString::fromLatin1(c.left));
        EXPECT_EQ(m_dlg->PageCount(), c.pages);
    }
}

TEST_F(CardPrintTest, PrintsBacksAndFacesToPdf)
{
    // Three backs: one page, backs on labels 1 to 3 placed from the right margin.
    Mode(1601);
    Type(1529, QStringLiteral("3"));
    m_dlg->OnOK();
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    ASSERT_EQ(PdfPages(), 1);
    const QImage page = PdfPage(1);
    ASSERT_FALSE(page.isNull());
    const double px = 72 / 25.4; // pixels per millimetre
    auto at = [&](double xMm, double yMm) { return QColor(page.pixel(int(xMm * px), int(yMm * px))); };
    auto isBack = [](QColor c) { return c.blue() > 150 && c.red() < 60 && c.green() < 60; };
    for (int label = 0; label < 4; ++label) {
        SCOPED_TRACE(label);
        const double left = 14 + (label % 2) * (91 + 2), top = 11 + (label / 2) * 55;
        EXPECT_EQ(isBack(at(left + 45, top + 27)), label < 3);
        // Near the right edge of a label placed from the right margin (14 mm),
        // which one placed from the left margin (10 mm) would not reach.
        EXPECT_EQ(isBack(at(left + 89, top + 27)), label < 3);
    }
    EXPECT_EQ(at(12, 30), QColor(Qt::white));
    // The sheet is the user's file, with the mode the umask gives.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(m_pdf).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);

    // 999 typed and printed at once: 54 backs.
    Type(1529, QStringLiteral("999"));
    m_dlg->OnOK();
    EXPECT_EQ(PdfPages(), 6);

    // 54 faces: 6 pages.
    Mode(1602);
    m_dlg->OnOK();
    EXPECT_EQ(PdfPages(), 6);
    // 50 backs fill five sheets exactly and start no sixth.
    Mode(1601);
    Type(1529, QStringLiteral("50"));
    m_dlg->OnOK();
    EXPECT_EQ(PdfPages(), 5);
}

TEST_F(CardPrintTest, ComposedPagesPlaceTheCardsOnTheirLabels)
{
    const double topM = 11 * kMm, leftM = 10 * kMm, cardH = 55 * kMm, cardW = 91 * kMm, gapW = 2 * kMm;
    // 54 faces: the sixth page holds four cards.
    CVSPrinter& all = Composed();
    EXPECT_TRUE(m_composed);
    ASSERT_EQ(all.PageCount(), 6);
    EXPECT_EQ(Ops(all, 6, PrintOp::Rectangle, 0).size(), 4u);
    EXPECT_EQ(Ops(all, 1, PrintOp::Rectangle, 0).size(), 10u);

    // Chosen cards 2 and 40 on the first two labels.
    Mode(1603);
    SelectCards({2, 40});
    CVSPrinter& chosen = Composed();
    ASSERT_EQ(chosen.PageCount(), 1);
    const std::vector<PrintOp> texts = Ops(chosen, 1, PrintOp::TextBox);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, QStringLiteral("2"));
    EXPECT_EQ(texts[0].textColor, 0u);
    EXPECT_NEAR(texts[0].rect.left(), leftM + 5 * kMm, 1);
    EXPECT_EQ(texts[2].text, QStringLiteral("A"));
    EXPECT_EQ(texts[2].textColor, 0xBAu);
    EXPECT_NEAR(texts[2].rect.left(), leftM + cardW + gapW + 5 * kMm, 1);

    // Marks on labels 1 and 2: the first card goes on label 3; "全ラベル" ignores them.
    Mode(1602);
    Mode(1205);
    Label(0, 0);
    Label(0, 1);
    CVSPrinter& marked = Composed();
    EXPECT_NEAR(Ops(marked, 1, PrintOp::Rectangle, 0)[0].rect.top(), topM + cardH, 1);
    Mode(1204);
    CVSPrinter& ignored = Composed();
    EXPECT_NEAR(Ops(ignored, 1, PrintOp::Rectangle, 0)[0].rect.top(), topM, 1);

    // 2 mm down: the card outline moves 113 twips, the label outline stays.
    m_dlg->GetDlgItem<QSpinBox>(1526)->setValue(2);
    CVSPrinter& moved = Composed();
    EXPECT_DOUBLE_EQ(Ops(moved, 1, PrintOp::Rectangle, 0)[0].rect.top(), topM + 113);
    EXPECT_DOUBLE_EQ(Ops(moved, 1, PrintOp::Rectangle, 2)[0].rect.top(), topM);
    m_dlg->GetDlgItem<QSpinBox>(1526)->setValue(0);

    // Ranks: 10 shifted 0.4 of its box, 7 by 0.2; the seven of hearts dark red.
    Mode(1603);
    m_dlg->GetDlgItem<QListWidget>(1530)->clearSelection();
    SelectCards({7, 10, 46, 53});
    CVSPrinter& ranks = Composed();
    const std::vector<PrintOp> rankTexts = Ops(ranks, 1, PrintOp::TextBox);
    ASSERT_EQ(rankTexts.size(), 6u); // the joker has none
    auto shift = [&](const PrintOp& op, int label) {
        const double y0 = topM + (label / 2) * cardH;
        return (op.rect.top() - (y0 + cardH - 6 * kMm)) / op.rect.height();
    };
    EXPECT_NEAR(shift(rankTexts[0], 0), 0.2, 0.01);
    EXPECT_EQ(rankTexts[2].text, QStringLiteral("10"));
    EXPECT_NEAR(shift(rankTexts[2], 1), 0.4, 0.01);
    EXPECT_EQ(rankTexts[4].text, QStringLiteral("7"));
    EXPECT_EQ(rankTexts[4].textColor, 0xBAu);
    EXPECT_EQ(rankTexts[0].textColor, 0u);
    // The joker's marks stand 10 mm further out than a suit's.
    const std::vector<PrintOp> marks = Ops(ranks, 1, PrintOp::Picture);
    ASSERT_EQ(marks.size(), 8u);
    const double jokerX0 = leftM + cardW + gapW;
    EXPECT_NEAR(marks[0].rect.left(), leftM + 15 * kMm, 1);
    EXPECT_NEAR(marks[6].rect.left(), jokerX0 + 5 * kMm, 1);
    EXPECT_NEAR(marks[7].rect.left(), jokerX0 + cardW - 15 * kMm - 8 * kMm + 10 * kMm, 1);
}

TEST_F(CardPrintTest, FacePicturesAreFittedTurnedAndAskedAbout)
{
    // A 100 x 50 mm picture (1000 x 500 pixels at 254 dpi) on the 60 x 90 mm label.
    QImage picture(1000, 500, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    picture.setDotsPerMeterX(10000);
    picture.setDotsPerMeterY(10000);
    const QString path = testsupport::MakeTempDir() + QStringLiteral("/wide.png");
    ASSERT_TRUE(picture.save(path));
    m_design->MutableDesign().pictures[0] = path;
    m_dlg->GetDlgItem<QTreeWidget>(1524)->setCurrentItem(
        m_dlg->GetDlgItem<QTreeWidget>(1524)->topLevelItem(1));
    Mode(1603);
    SelectCards({1});
    CVSPrinter& one = Composed();
    std::vector<PrintOp> pictures = Ops(one, 1, PrintOp::Picture);
    ASSERT_EQ(pictures.size(), 3u); // the picture and two marks
    const QRectF r = pictures[0].rect;
    EXPECT_NEAR(r.width(), 35 * kMm, 1);
    EXPECT_NEAR(r.height(), 70 * kMm, 1);
    EXPECT_NEAR(r.center().x(), (20 + 30) * kMm, 1);
    EXPECT_NEAR(r.center().y(), (20 + 45) * kMm, 1);
    EXPECT_GT(pictures[0].image.height(), pictures[0].image.width()); // turned
    EXPECT_LE(pictures[0].image.width(), 300);

    // Style 1: two halves facing apart.
    m_design->GetDlgItem<QRadioButton>(1214)->setChecked(true);
    CVSPrinter& two = Composed();
    pictures = Ops(two, 1, PrintOp::Picture);
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_NEAR(pictures[0].rect.left(), 30 * kMm, 1);
    EXPECT_NEAR(pictures[1].rect.right(), (20 + 60 - 10) * kMm, 1);
    EXPECT_LE(pictures[0].rect.width(), 20 * kMm + 1);
    EXPECT_EQ(pictures[0].image.transformed(QTransform().rotate(180)), pictures[1].image);

    // A picture that does not load: asked; OK goes on, Cancel stops.
    m_design->MutableDesign().pictures[0] = path + QStringLiteral(".gone");
    Composed();
    EXPECT_TRUE(m_composed);
    EXPECT_EQ(m_boxes.lastText(),
        path
            + QStringLiteral(
                ".gone\nが読み込めませんでした。\nファイルが移動されたか、削除された可能性があります。\n"
                "作業を続けますか？"));
    m_boxes.queueAnswer(IDCANCEL);
    Composed();
    EXPECT_FALSE(m_composed);
}

TEST_F(CardPrintTest, PrinterSetUpAndThePreview)
{
    // Without a printer and without a file to print into, the printer dialog
    // still opens (it offers a PDF file) and the preview needs neither.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        m_dlg->Control().PageSetup().SetOutputFileName(QString());
        FakePrinterDialog none;
        ScopedSeams noneSeams(SeamSet().set<IPrinterDialog>(&none));
        m_dlg->OnPrinterSetup();
        EXPECT_EQ(none.runs, 1);
        EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
        ASSERT_TRUE(m_dlg->PrepareCardJob(m_dlg->Control(), false));
        CDlgMakeTrumpPreview bare(*m_dlg);
        ASSERT_TRUE(bare.OnInitDialog());
        EXPECT_EQ(bare.Control().PageCount(), 6);
        EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
        m_dlg->Control().PageSetup().SetOutputFileName(m_pdf);
    }

    // A set-up that changes the paper is told it will be reset.
    FakePrinterDialog printerDialog;
    printerDialog.change = [](QPrinter& p) { p.setPageSize(QPageSize(QPageSize::Letter)); };
    ScopedSeams seams(SeamSet().set<IPrinterDialog>(&printerDialog));
    m_boxes.clear();
    m_dlg->OnPrinterSetup();
    EXPECT_EQ(printerDialog.runs, 1);
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral(
            "用紙サイズまたは用紙の向きが変更されていますが\nvorozuzaの用紙情報が再設定されます。"));

    // The preview: page 1 of 6, stops at the last page, 100 % twice is the whole page.
    ASSERT_TRUE(m_dlg->PrepareCardJob(m_dlg->Control(), false));
    CDlgMakeTrumpPreview preview(*m_dlg);
    ASSERT_TRUE(preview.OnInitDialog());
    EXPECT_EQ(preview.StatusText(), QStringLiteral("1/6 ページ"));
    EXPECT_EQ(preview.Control().PageCount(), 6);
    for (int i = 0; i < 8; ++i)
        preview.OnNextPage();
    EXPECT_EQ(preview.CurrentPage(), 6);
    EXPECT_EQ(preview.StatusText(), QStringLiteral("6/6 ページ"));
    preview.OnPrevPage();
    EXPECT_EQ(preview.CurrentPage(), 5);
    preview.OnWholeOr100();
    EXPECT_EQ(preview.Control().View().Zoom(), 100);
    EXPECT_EQ(preview.Control().View().ZoomMode(), 0);
    preview.OnWholeOr100();
    EXPECT_EQ(preview.Control().View().ZoomMode(), 3);
    QStringList checked;
    for (QAction* a : preview.ZoomMenu()->actions())
        if (a->isChecked())
            checked << a->text();
    EXPECT_EQ(checked, QStringList{QStringLiteral("ページ全体")});
    EXPECT_GE(preview.minimumWidth(), 600);
    EXPECT_GE(preview.minimumHeight(), 450);

    // Cancelling the progress of the first composition closes the preview.
    m_dlg->m_onProgress = [](CDlgProgressStatus& progress) { progress.OnCancel(); };
    CDlgMakeTrumpPreview cancelled(*m_dlg);
    EXPECT_FALSE(cancelled.OnInitDialog());
}

TEST_F(CardPrintTest, ASheetThePrinterDoesNotListKeepsItsSizeOnEveryJob)
{
    // A sheet of its own size and one whose paper code names no size, after
    // an A4 job in landscape.
    auto block = [](const char* name, int code, int orientation, int w, int h) {
        return QByteArray("PaperNo=1\r\nPaperName=") + name
            + "\r\nPaparVarious=Cards\r\nPaperMatrixW=1\r\nPaperMatrixH=1\r\nPaperMaker=Us\r\n"
              "PaperTypeName=T1\r\nPaperMount=M\r\nPaperTypeNum="
            + QByteArray::number(code) + "\r\nPaperOrientation=" + QByteArray::number(orientation)
            + "\r\nPaperSizeW=" + QByteArray::number(w) + "\r\nPaperSizeH=" + QByteArray::number(h)
            + "\r\nPaperTopM=5\r\nPaperBottomM=5\r\nPaperLeftM=5\r\nPaperRightM=5\r\nCardSizeW=60\r\n"
              "CardSizeH=60\r\nCardIntervalW=0\r\nCardIntervalH=0\r\n";
    };
    ASSERT_TRUE(testsupport::WriteBytes(g_ProgramDir + QStringLiteral("TrPrintPaperInfo.dat"),
        block("A4 across", 9, 1, 297, 210) + block("Own", 256, 0, 100, 150)
            + block("Unlisted", 999, 0, 120, 80)));
    ASSERT_TRUE(m_dlg->OnInitDialog());
    ASSERT_EQ(m_dlg->Papers().size(), 3);
    Mode(1601);
    Type(1529, QStringLiteral("1"));
    auto* list = m_dlg->GetDlgItem<QTreeWidget>(1524);
    const struct {
        int paper;
        double w, h; // points
    } jobs[] = {{0, 841.89, 595.28}, {1, 283.46, 425.20}, {1, 283.46, 425.20}, {2, 340.16, 226.77},
        {2, 340.16, 226.77}, {1, 283.46, 425.20}};
    int n = 0;
    for (const auto& job : jobs) {
        SCOPED_TRACE(testing::Message() << "job " << ++n << " on paper " << job.paper);
        list->setCurrentItem(list->topLevelItem(job.paper));
        QFile::remove(m_pdf);
        m_dlg->OnOK();
        EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
        const QSizeF size = PdfPageSize();
        EXPECT_NEAR(size.width(), job.w, 1.0);
        EXPECT_NEAR(size.height(), job.h, 1.0);
    }
}

TEST_F(CardPrintTest, WithoutAPrinterTheSheetsGoToThePdfFileTheUserNames)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    m_dlg->Control().PageSetup().SetOutputFileName(QString());
    FakePrintFileChooser chooser;
    ScopedSeams seams(SeamSet().set<IPrintFileChooser>(&chooser));
    Mode(1601);
    Type(1529, QStringLiteral("3"));
    // Cancelled: nothing printed, nothing said.
    m_dlg->OnOK();
    EXPECT_EQ(chooser.runs, 1);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    EXPECT_FALSE(QFile::exists(m_pdf));
    // Named: the sheet with three backs where their labels are.
    chooser.answer = m_pdf;
    m_dlg->OnOK();
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    ASSERT_EQ(PdfPages(), 1);
    const QImage page = PdfPage(1);
    ASSERT_FALSE(page.isNull());
    const double px = 72 / 25.4;
    const QColor back(page.pixel(int((14 + 45) * px), int((11 + 27) * px)));
    EXPECT_GT(back.blue(), 150);
    EXPECT_LT(back.red(), 60);
    EXPECT_TRUE(m_dlg->Control().PageSetup().OutputFileName().isEmpty()) << "the file was for that printout";
}

} // namespace
