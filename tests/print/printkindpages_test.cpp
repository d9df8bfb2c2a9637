// What the print dialog shows for each print pattern: every page of the
// dialog brought to the front through its tabs, the state of each of its
// controls as a user sees it (shown or hidden, greyed, checked, the value in
// it), and the first page of the printout rendered from its PDF. The pattern
// also comes back whole from the number stored in the settings.
#include "browser/datapane/folderfixture.h"
#include "platform/settings/profile.h"
#include "print/control/vsprinter.h"
#include "print/dialog/dlgprint.h"
#include "print/engine/printkind.h"
#include "print/pages/printpage.h"
#include "shell/settings/framesettings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <map>

namespace {

// The controls of one page: those hidden, and of the shown ones those greyed,
// those checked and the values of the lists and edits.
QString PageState(QWidget* page)
{
    // Sorted by number, so the text does not depend on the order in which the widgets were
    // created.
    std::map<int, QWidget*> controls;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        bool ok = false;
        // The dialog's controls carry their number as object name. Widgets without a numeric name,
        // such as the helpers Qt puts inside compound controls, fail the conversion and are left
        // out.
        const int id = w->objectName().toInt(&ok);
        if (ok)
            controls[id] = w;
    }
    QStringList hidden, greyed, checked, values;
    for (const auto& [id, w] : controls) {
        // isVisible also depends on every ancestor, so the page must be the current tab of a shown
        // dialog; otherwise all its controls would count as hidden. A hidden control is listed
        // once and its other states are not looked at.
        if (!w->isVisible()) {
            hidden << QString::number(id);
            continue;
        }
        if (!w->isEnabled())
            greyed << QString::number(id);
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable() && b->isChecked())
            checked << QString::number(id);
        // Combo boxes and line edits give their text. Of the labels only 1153 does, which shows
        // the name of the pattern, for example 1153=アルバム for the album.
        if (auto* c = qobject_cast<QComboBox*>(w))
            values << QStringLiteral("%1=%2").arg(id).arg(c->currentText());
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            values << QStringLiteral("%1=%2").arg(id).arg(e->text());
        else if (auto* l = qobject_cast<QLabel*>(w); l && id == 1153)
            values << QStringLiteral("%1=%2").arg(id).arg(l->text());
    }
    // All four lists are filled in by one call, so a percent sign in a control's text is not taken
    // for a placeholder. With no values the result ends in a space, which is why some expected
    // strings do too.
    return QStringLiteral("hidden[%1] greyed[%2] checked[%3] %4")
        .arg(hidden.join(u' '), greyed.join(u' '), checked.join(u' '), values.join(u' '));
}

struct PatternCase {
    const char* name;
    int pattern;
    int pictures;
    // Called after the pattern number has been put into fresh settings, so a case states only what
    // differs from the defaults.
    std::function<void(MainFrameSettings&)> setUp;
    // The layout, margin, range and option pages, then the manual layout
    // button's caption and the pattern the dialog ended on.
    std::array<const char*, 4> pages;
    const char* manualButton;
    // Differs from pattern only where the calendar is refused and the dialog falls back to the
    // index.
    int patternShown;
    // The mean red, green and blue of the first printed page.
    std::array<double, 3> printed;
};

class PrintKindPagesTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        // One path serves all cases of a test; each printout replaces the one before it.
        m_pdf = testsupport::MakeTempDir(QStringLiteral("pdf")) + QStringLiteral("/out.pdf");
    }
    void AddPictures(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Shapes alternate and hues are 100 apart: picture 0 is 120x90 with hue 40, picture 1
            // is 90x120 with hue 140, picture 2 is 120x90 with hue 240. Hues must stay below 360,
            // so n may be at most 4.
            const bool upright = i % 2 == 1;
            QImage img(upright ? 90 : 120, upright ? 120 : 90, QImage::Format_RGB32);
            img.fill(QColor::fromHsv(40 + i * 100, 230, 220));
            const QString path = m_sources + QStringLiteral("/c%1.png").arg(i);
            // A failure here returns from this helper only; the calling test goes on with the
            // pictures added so far.
            ASSERT_TRUE(img.save(path, "PNG"));
            m_work.push_back(quint32(Import(path).ItemNo));
        }
    }
    // A fresh settings block with the stored defaults and the demo paper.
    static MainFrameSettings Fresh()
    {
        MainFrameSettings s;
        // Paper and orientation are fixed because the cell sizes and the printed means in the
        // table depend on them.
        s.PrintPaperSize = 9;
        s.PrintOrientation = 0;
        s.PrintStartYear = 1;
        s.PrintStartMonth = 3;
        return s;
    }
    std::unique_ptr<CDlgPrint> Open(MainFrameSettings& s)
    {
        // The settings and m_work must outlive the dialog: it writes its choices back into s, and
        // the tests read them there while it is open.
        auto dlg = std::make_unique<CDlgPrint>(s, m_work, m_frame.get());
        dlg->SampleControl()->PageSetup().SetOutputFileName(m_pdf);
        // Set before OnInitDialog, as the output file is, so the dialog starts up with the printer
        // it will print on.
        dlg->SampleControl()->PageSetup().SetResolution(150);
        EXPECT_TRUE(dlg->OnInitDialog());
        dlg->show();
        // Visibility is part of what the tests compare, so the dialog has to be really on screen
        // before they read any control.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        return dlg;
    }
    // The first page of the printout as pdftoppm renders it, as the mean of
    // each channel.
    std::array<double, 3> PrintedMeans(CDlgPrint& dlg)
    {
        dlg.OnPrint();
        // Counts every message recorded since the last clear, so a caller has to clear the ones it
        // expected before printing.
        EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
        const QString prefix = QFileInfo(m_pdf).path() + QStringLiteral("/page");
        QProcess p;
        // Renders page 1 only, at 36 dpi. With -singlefile the output is the prefix plus .png,
        // without a page number, which is the name read below.
        p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-png"), QStringLiteral("-f"),
                QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                m_pdf, prefix});
        EXPECT_TRUE(p.waitForFinished(60000));
        // In this format each pixel is one QRgb, which the cast of the scan lines below relies on.
        const QImage image = QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
        // Removed at once, so that a later case whose rendering fails cannot read this picture
        // again.
        QFile::remove(prefix + QStringLiteral(".png"));
        std::array<double, 3> sum{};
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                sum[0] += qRed(line[x]);
                sum[1] += qGreen(line[x]);
                sum[2] += qBlue(line[x]);
            }
        }
        // A missing image has no pixels; dividing by 1 then gives means of 0, which match no case,
        // instead of a division by zero.
        const double n = std::max(1.0, double(image.width()) * image.height());
        return {sum[0] / n, sum[1] / n, sum[2] / n};
    }

    QString m_pdf;
    std::vector<quint32> m_work;
};

TEST_F(PrintKindPagesTest, EachPatternShowsItsControlsAndPrintsItsFirstPage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    // Each case holds the four page strings in tab order. The means run from 0 to 255 per channel
    // and white paper pulls them up, so small pictures on a mostly empty page give values near
    // 250.
    const std::vector<PatternCase> cases = {
        {"index", PP_INDEX, 3, [](MainFrameSettings&) {},
            {"hidden[1149 1152 1154 1155 1156 1157 1244 1247] greyed[] checked[1144 1146 1165] "
             "1153=インデックス 1197=4 1198=6",
                "hidden[] greyed[1170 1172 1173 1186 1187 1188 1189 1190] checked[] 1157=0 1158=0 1159=0 "
                "1160=0 1170=73 1172=34 4000=0",
                "hidden[] greyed[1079 1080 1082 4000] checked[1078] 1080=1 1081=1 4000=1",
                "hidden[] greyed[1176 1177] checked[1162 1164 1205] "},
            "手動レイアウト", PP_INDEX, {242.03, 245.35, 243.78}},
        {"index, one cell, turning", PP_INDEX, 3,
            [](MainFrameSettings& s) {
                // One cell per page, so three pictures take three pages and 1080 on the range page
                // reads 3. The first picture, about (220, 154, 22), is turned to fit and covers
                // most of the page, which is why the means lie close to its own colour.
                s.PrintTateIdx = s.PrintYokoIdx = 1;
                s.PrintAutoDirection = 1;
            },
            {"hidden[1149 1152 1154 1155 1156 1157 1244 1247] greyed[] checked[1144 1146 1165] "
             "1153=インデックス 1197=1 1198=1",
                "hidden[] greyed[1160 1170 1172 1173 1186 1187 1188 1189 1190] checked[] 1157=0 1158=0 "
                "1159=0 1160=0 1170=295 1172=207 4000=0",
                "hidden[] greyed[1080 1082 4000] checked[1078] 1080=3 1081=1 4000=1",
                "hidden[] greyed[1176 1177] checked[1162 1164 1205] "},
            "手動レイアウト", PP_INDEX, {223.14, 160.85, 39.08}},
        {"index, fixed size", PP_INDEX, 3,
            [](MainFrameSettings& s) {
                // Six cells still hold the three pictures on one page. The fixed size opens 1170
                // and 1172 for input, showing the 30 and 40 set here; in the first case they are
                // greyed and show the cell's 73 and 34.
                s.PrintTateIdx = 2;
                s.PrintYokoIdx = 3;
                s.PrintPicSizeSet = 1;
                s.PrintPicSizeTate = 30;
                s.PrintPicSizeYoko = 40;
            },
            {"hidden[1149 1152 1154 1155 1156 1157 1244 1247] greyed[] checked[1144 1146 1165] "
             "1153=インデックス 1197=2 1198=3",
                "hidden[] greyed[] checked[1173] 1157=0 1158=0 1159=0 1160=0 1170=30 1172=40 4000=0",
                "hidden[] greyed[1079 1080 1082 4000] checked[1078] 1080=1 1081=1 4000=1",
                "hidden[] greyed[1176 1177] checked[1162 1164 1205] "},
            "手動レイアウト", PP_INDEX, {245.09, 247.65, 246.36}},
        {"album", PP_ALBUM, 3, [](MainFrameSettings& s) { s.PrintTateList = 3; },
            {"hidden[1165 1198 1245 1246] greyed[] checked[1144 1147] 1152=左上 1153=アルバム 1197=3",
                "hidden[] greyed[1170 1172 1186 1187 1188 1189 1190] checked[] 1157=0 1158=0 1159=0 1160=0 "
                "1170=98 1172=103 4000=0",
                "hidden[1167] greyed[1079 1080 1082 4000] checked[1078] 1080=1 1081=1 4000=1",
                "hidden[] greyed[1176 1177] checked[1162 1164 1205] "},
            "手動レイアウト", PP_ALBUM, {192.89, 207.07, 200.37}},
        {"album, turning and fixed size", PP_ALBUM, 3,
            [](MainFrameSettings& s) {
                // No size is given along with PrintPicSizeSet, so 1170 and 1172 show the cell's:
                // 49 high at six rows, half of the 98 at three rows in the case before.
                s.PrintAutoDirection = 1;
                s.PrintPicSizeSet = 1;
                // Turning the header on checks 1174 and takes 1176 out of the greyed controls;
                // 1177 stays greyed.
                s.PrintHeader = 1;
                s.PrintHeaderText = QStringLiteral("Orrinda");
            },
            {"hidden[1165 1198 1245 1246] greyed[] checked[1144 1147] 1152=左上 1153=アルバム 1197=6",
                "hidden[] greyed[] checked[1173] 1157=0 1158=0 1159=0 1160=0 1170=49 1172=103 4000=0",
                "hidden[1167] greyed[1079 1080 1082 4000] checked[1078] 1080=1 1081=1 4000=1",
                "hidden[] greyed[1177] checked[1162 1164 1174 1205] "},
            "手動レイアウト", PP_ALBUM, {234.10, 236.32, 236.20}},
        {"calendar", PP_CALENDAR, 1, [](MainFrameSettings& s) { s.PrintCalStyle = 1; },
            {"hidden[1149 1152 1153 1154 1155 1156 1157 1165 1197 1198 1200 1244 1245 1246 1247] greyed[] "
             "checked[1144 1199] ",
                "hidden[1160 1170 1172 1173 1186 1187 1188 1189 1190 1415 1416 1417 1418] greyed[] checked[] "
                "1157=0 1158=0 1159=0 4000=0",
                "hidden[1167] greyed[1079 1080 1082 4000] checked[1078] 1080=1 1081=1 4000=1",
                "hidden[1174 1175 1176 1177] greyed[] checked[1162 1164 1205] "},
            "カレンダー設定", PP_CALENDAR, {234.37, 203.46, 145.84}},
        {"calendar over two pictures", PP_CALENDAR, 2, [](MainFrameSettings&) {},
            {"hidden[1149 1152 1154 1155 1156 1157 1244 1247] greyed[] checked[1144 1146 1165] "
             "1153=インデックス 1197=4 1198=6",
                "hidden[] greyed[1170 1172 1173 1186 1187 1188 1189 1190] checked[] 1157=0 1158=0 1159=0 "
                "1160=0 1170=73 1172=34 4000=0",
                "hidden[] greyed[1079 1080 1082 4000] checked[1078] 1080=1 1081=1 4000=1",
                "hidden[] greyed[1176 1177] checked[1162 1164 1205] "},
            "手動レイアウト", PP_INDEX, {248.01, 251.47, 244.62}},
        {"a number no pattern has", 7, 2, [](MainFrameSettings&) {},
            {"hidden[1149 1152 1154 1155 1156 1157 1165 1198 1244 1245 1246 1247] greyed[] checked[1144] "
             "1153= 1197=4",
                "hidden[] greyed[1170 1172 1186 1187 1188 1189 1190] checked[] 1157=0 1158=0 1159=0 1160=0 "
                "1170=73 1172=34 4000=0",
                "hidden[1167] greyed[1079 1080 1082 4000] checked[1078] 1080=1 1081=1 4000=1",
                "hidden[] greyed[1176 1177] checked[1162 1164 1205] "},
            "手動レイアウト", 7, {248.39, 252.57, 247.16}},
    };
    AddPictures(3);
    // Keeps the full list, since m_work is cut down anew for each case.
    const std::vector<quint32> all = m_work;
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        // Takes the first pictures of the full list, so c.pictures may not exceed the three added
        // above. The previous case's dialog is already gone when the list changes, because it
        // lives only for one pass of the loop.
        m_work.assign(all.begin(), all.begin() + c.pictures);
        MainFrameSettings s = Fresh();
        s.PrintPrnKind = c.pattern;
        c.setUp(s);
        auto dlg = Open(s);
        // Two pictures refuse the calendar with the message, on the index.
        if (c.pattern == PP_CALENDAR && c.pictures != 1) {
            EXPECT_EQ(
                m_boxes.lastText(), QStringLiteral("選択画像が一枚以外の場合、カレンダー印刷は行えません。"));
        }
        // Drops the calendar message, which PrintedMeans would otherwise report as a failure.
        m_boxes.clear();
        // The number no pattern has stays 7 in the settings; only the refused calendar is
        // replaced.
        EXPECT_EQ(s.PrintPrnKind, c.patternShown);
        for (int tab = 0; tab < 4; ++tab) {
            dlg->Tabs()->setCurrentIndex(tab);
            // Lets Qt deliver the events of the tab change before the controls are read.
            QApplication::processEvents();
            ASSERT_TRUE(dlg->Page(tab)->isVisible());
            // Compared as UTF-8 strings, which match the literals of the table and let a mismatch
            // print both texts in full.
            EXPECT_EQ(PageState(dlg->Page(tab)).toStdString(), c.pages[size_t(tab)]) << "page " << tab;
        }
        const QString caption = dlg->GetDlgItem<QAbstractButton>(IDC_PRINT_MANUAL_LAYOUT)->text();
        EXPECT_EQ(caption.toStdString(), c.manualButton);
        // Printing comes last, so nothing it does can show up in the page states compared above.
        const std::array<double, 3> means = PrintedMeans(*dlg);
        // The tolerance is tight on the 0 to 255 scale: an expected 242.03 accepts roughly 241.98
        // to 242.08, so a small shift in layout or size can already fail the case.
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(means[k], c.printed[k], 0.05) << "channel " << k;
    }
}

TEST_F(PrintKindPagesTest, EachStoredPatternNumberOpensTheDialogOnThatPattern)
{
    // The pattern button of each number, and the rows the page offers.
    const struct {
        int number;
        int button;
        // Null for the calendar, whose layout page hides the list of rows.
        const char* rowsShown;
    } cases[] = {{PP_INDEX, 1146, "3"}, {PP_ALBUM, 1147, "5"}, {PP_CALENDAR, 1199, nullptr}};
    // A single picture, because the calendar is refused for any other count and the dialog would
    // open on the index.
    AddPictures(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        ASSERT_TRUE(WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("PrintPrnKind"), c.number));
        // The index and the album keep separate row counts. Storing 3 for one and 5 for the other
        // shows whether the page took the right one.
        ASSERT_TRUE(WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("PrintTateIdx"), 3));
        ASSERT_TRUE(WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("PrintTateList"), 5));
        MainFrameSettings s = Fresh();
        LoadPrintSettings(s);
        // Checked before the dialog opens, so a fault in loading is told apart from one in the
        // dialog.
        ASSERT_EQ(s.PrintPrnKind, c.number);
        auto dlg = Open(s);
        EXPECT_EQ(dlg->Engine().Kind().Id(), c.number);
        QWidget* layout = dlg->Page(0);
        EXPECT_TRUE(layout->findChild<QAbstractButton*>(QString::number(c.button))->isChecked());
        auto* rows = layout->findChild<QComboBox*>(QStringLiteral("1197"));
        // Relies on the layout page being in front when the dialog opens, since no tab is chosen
        // here.
        EXPECT_EQ(rows->isVisible(), c.rowsShown != nullptr);
        if (c.rowsShown) {
            EXPECT_EQ(rows->currentText(), QString::fromUtf8(c.rowsShown));
        }
        // Stored back as the same number.
        SavePrintSettings(s);
        // The entry held this number before the save as well, so the check is that opening the
        // dialog and saving leave it unchanged.
        EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("PrintPrnKind"), -1), c.number);
    }
}

} // namespace
