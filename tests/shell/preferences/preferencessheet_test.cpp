// The preferences sheet driven through its pages' controls.
#include "platform/settings/profile.h"
#include "shell/mainframe/fakeframeview.h"
#include "shell/mainframe/mainframe.h"
#include "shell/mainframe/preferencescommand.h"
#include "shell/preferences/dlgkankyocolor.h"
#include "shell/preferences/dlgkankyopropsheet.h"
#include "shell/preferences/dlgkankyoshow.h"
#include "shell/preferences/kankyopage.h"
#include "shell/preferences/preferencessheet.h"
#include "store/items/debugcommands.h"
#include "support/testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::MessageRecorder;

// Fetches a control by page and id. The page is needed because ids repeat between pages: 4000 is
// an edit on both the import and the favourites page, and 1206 is a radio button on two others.
// Activating the page first means that a call for another page also runs the check of the page
// being left. A missing control is reported without ending the test, since a function that returns
// a value cannot use a fatal assertion, so the helpers below test the pointer.
template <class C> C* Control(CDlgKankyoPropSheet* sheet, int page, int id)
{
    sheet->SetActivePage(page);
    C* c = sheet->GetPage(page)->GetDlgItem<C>(id);
    EXPECT_NE(c, nullptr) << "page " << page << " control " << id;
    return c;
}

void Click(CDlgKankyoPropSheet* sheet, int page, int id)
{
    // A check box takes a mouse press only on its box and text, wherever the
    // layout put them: the button's own click stands for it.
    auto* b = Control<QAbstractButton>(sheet, page, id);
    // QAbstractButton::click does nothing on a disabled button, so a control must be enabled
    // before this has an effect.
    if (b)
        b->click();
}

// Replaces the whole text in one step through setText. This emits textChanged but not textEdited,
// so a page sees the change only through the former.
void Type(CDlgKankyoPropSheet* sheet, int page, int id, const QString& text)
{
    if (auto* e = Control<QLineEdit>(sheet, page, id))
        e->setText(text);
}

// Pressing OK does not guarantee that the sheet closes: a failed page check shows a message and
// leaves it open, and the driving code must then correct the input and press again.
void PressOk(CDlgKankyoPropSheet* sheet)
{
    QTest::mouseClick(sheet->GetDlgItem<QPushButton>(IDOK), Qt::LeftButton);
}

void PressCancel(CDlgKankyoPropSheet* sheet)
{
    QTest::mouseClick(sheet->GetDlgItem<QPushButton>(IDCANCEL), Qt::LeftButton);
}

// The values are the page indexes in the sheet, so the order must follow the tabs. The last two
// exist only when the sheet runs with its hidden pages, which raises the count from 8 to 10.
enum Page { kScan, kImage, kShow, kViewer, kColor, kExif, kImport, kTag, kThumb, kDebug };

// Holds the settings being edited and records what a run does to them. Run opens the sheet, the
// callback works its controls, and the tests then compare m_s, m_changes, m_repaints and m_boxes
// with what they expect.
class PreferencesSheetTest : public ::testing::Test
{
protected:
    // Runs the sheet over m_s; `drive` works the sheet and ends it.
    bool Run(bool hiddenPages, std::function<void(CDlgKankyoPropSheet*)> drive)
    {
        // A second run in the same test must not see the changes reported by the first.
        m_changes = PreferenceChanges();
        // The callback has to be registered before the sheet is opened, because the modal run does
        // not return until the sheet is closed. A callback that ends without closing it would
        // leave the test waiting.
        testsupport::WhenModal(
            "CDlgKankyoPropSheet", [drive](QWidget* w) { drive(static_cast<CDlgKankyoPropSheet*>(w)); });
        return RunPreferencesSheet(
            PreferencesRun{m_s, [this] { ++m_repaints; }, hiddenPages, nullptr}, &m_changes);
    }

    // The sheet works on this object itself, so colour choices can be seen here while it is still
    // open.
    MainFrameSettings m_s;
    PreferenceChanges m_changes;
    // Counts calls of the repaint callback. Run does not reset it, so it adds up over several runs
    // in one test.
    int m_repaints = 0;
    MessageRecorder m_boxes;
};

TEST_F(PreferencesSheetTest, PagesShowTheValuesAndOkTakesTheControls)
{
    m_s.KankyoScanNameBase = QStringLiteral("scan");
    m_s.KankyoScanNameDate = 2;
    // With rotation off but a direction stored, the page must show that direction as checked yet
    // disabled.
    m_s.KankyoScanSpin = 0;
    m_s.KankyoScanSpinR = 1;
    m_s.KankyoImageAutoCmp = {3, 2, 1, 0};
    m_s.KankyoShowDateTimeMode = 2;
    m_s.KankyoShowMovieSize = 3;
    m_s.KankyoViewerConfirm = 1;
    m_s.KankyoImportDateFormat
        = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    m_s.KankyoImportCamwardenMode = 0;
    m_s.KankyoTagName[2] = QStringLiteral("旅行");
    const bool ok = Run(false, [](CDlgKankyoPropSheet* sheet) {
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("環境設定"));
        ASSERT_EQ(sheet->GetPageCount(), 8);
        QStringList tabs;
        for (int i = 0; i < sheet->Tabs()->count(); ++i)
            tabs << sheet->Tabs()->tabText(i);
        EXPECT_EQ(tabs,
            (QStringList{QStringLiteral("スキャン"), QStringLiteral("画像登録"), QStringLiteral("表示"),
                QStringLiteral("編集・修整"), QStringLiteral("配色"), QStringLiteral("Exif"),
                QStringLiteral("取り込み"), QStringLiteral("お気に入り")}));
        EXPECT_EQ(sheet->GetDlgItem(9), nullptr) << "no Apply button";

        // Scan: the rotation radios follow the check box.
        EXPECT_EQ(Control<QLineEdit>(sheet, kScan, 10160)->text(), QStringLiteral("scan"));
        EXPECT_EQ(Control<QComboBox>(sheet, kScan, 10161)->currentIndex(), 2);
        EXPECT_TRUE(Control<QRadioButton>(sheet, kScan, 10165)->isChecked());
        EXPECT_FALSE(Control<QRadioButton>(sheet, kScan, 10165)->isEnabled());
        // Switching the check box on is what makes the rotation radios usable; the click on 10166
        // below depends on it.
        Click(sheet, kScan, 10163);
        EXPECT_TRUE(Control<QRadioButton>(sheet, kScan, 10165)->isEnabled());
        Click(sheet, kScan, 10166);
        // The blanks around the title are dropped when OK stores it, so "new title" is expected
        // afterwards.
        Type(sheet, kScan, 10160, QStringLiteral("  new title  "));

        EXPECT_EQ(Control<QComboBox>(sheet, kImage, 10130)->currentIndex(), 3);
        EXPECT_EQ(Control<QComboBox>(sheet, kImage, 10133)->currentIndex(), 0);
        // Changes the last of the four boxes alone, turning {3, 2, 1, 0} into {3, 2, 1, 2}.
        Control<QComboBox>(sheet, kImage, 10133)->setCurrentIndex(2);

        EXPECT_TRUE(Control<QRadioButton>(sheet, kShow, 1206)->isChecked());
        EXPECT_EQ(Control<QComboBox>(sheet, kShow, 1337)->currentIndex(), 3);
        // The untouched default is 100 tenths, shown as "10" without a decimal.
        EXPECT_EQ(Control<QLineEdit>(sheet, kShow, 10172)->text(), QStringLiteral("10"));
        Click(sheet, kShow, 10171);
        Control<QComboBox>(sheet, kShow, 1337)->setCurrentIndex(1);

        EXPECT_TRUE(Control<QRadioButton>(sheet, kViewer, 1041)->isChecked());
        Click(sheet, kViewer, 1040);

        EXPECT_EQ(Control<QLineEdit>(sheet, kImport, 1333)->text(), QStringLiteral("d"));
        EXPECT_TRUE(Control<QRadioButton>(sheet, kImport, 1204)->isChecked());
        Click(sheet, kImport, 1205);
        Click(sheet, kImport, 1255);
        Type(sheet, kImport, 1331, QStringLiteral(" 年 "));

        EXPECT_EQ(Control<QLineEdit>(sheet, kTag, 4000)->text(), QStringLiteral("お気に入り１"));
        // Renaming is offered neither for the name as it was loaded nor, further down, for an
        // empty one.
        EXPECT_FALSE(Control<QPushButton>(sheet, kTag, 1293)->isEnabled());
        // Selecting the third favourite loads its name into the edit, which is why
        // m_s.KankyoTagName[2] is the entry that changes.
        Click(sheet, kTag, 1206);
        EXPECT_EQ(Control<QLineEdit>(sheet, kTag, 4000)->text(), QStringLiteral("旅行"));
        Type(sheet, kTag, 4000, QString());
        EXPECT_FALSE(Control<QPushButton>(sheet, kTag, 1293)->isEnabled());
        Type(sheet, kTag, 4000, QStringLiteral("家族"));
        Click(sheet, kTag, 1293);
        // The radio button takes the new name at once, before OK is pressed.
        EXPECT_EQ(Control<QRadioButton>(sheet, kTag, 1206)->text(), QStringLiteral("家族"));
        PressOk(sheet);
    });
    // Stops here if the sheet was not accepted, as the stored values below would then mean
    // nothing.
    ASSERT_TRUE(ok);
    EXPECT_EQ(m_boxes.count(), 0u);
    EXPECT_EQ(m_s.KankyoScanNameBase, QStringLiteral("new title"));
    EXPECT_EQ(m_s.KankyoScanSpin, 1);
    EXPECT_EQ(m_s.KankyoScanSpinR, 2);
    EXPECT_EQ(m_s.KankyoImageAutoCmp, (std::array<int, 4>{3, 2, 1, 2}));
    EXPECT_EQ(m_s.KankyoShowExtMode, 1);
    EXPECT_EQ(m_s.KankyoShowMovieSize, 1);
    EXPECT_EQ(m_s.KankyoViewerConfirm, 0);
    EXPECT_EQ(m_s.KankyoImportCamwardenMode, 1);
    EXPECT_EQ(m_s.KankyoImportDate, 1);
    EXPECT_EQ(m_s.KankyoImportDateFormat[1], QStringLiteral("年"));
    EXPECT_EQ(m_s.KankyoTagName[2], QStringLiteral("家族"));
    PreferenceChanges expected;
    expected.movieSizeChanged = true;
    expected.movieSize = 1;
    // The size is reported in tenths even though it was not changed; fontSizeChanged keeps its
    // default.
    expected.fontSize = 100;
    expected.redisplay = true;
    EXPECT_EQ(m_changes, expected);
}

TEST_F(PreferencesSheetTest, LeavingAPageChecksWhatWasTyped)
{
    const QString fifty = QString(25, QChar(u'あ'));
    const QString fortyEight = QString(24, QChar(u'あ'));
    const bool ok = Run(false, [&](CDlgKankyoPropSheet* sheet) {
        // Font size: one decimal at most.
        Type(sheet, kShow, 10172, QStringLiteral("9.15"));
        // The check runs when the page is left. A failure refuses the switch, so the sheet stays
        // on the same page.
        EXPECT_FALSE(sheet->SetActivePage(kViewer));
        EXPECT_EQ(sheet->GetActiveIndex(), int(kShow));
        EXPECT_EQ(m_boxes.lastText(), QStringLiteral("フォントサイズは小数点以下１桁まで有効です。"));
        EXPECT_EQ(m_boxes.messages().back().type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
        auto* font = sheet->GetPage(kShow)->GetDlgItem<QLineEdit>(10172);
        // The rejected text is selected, so that typing replaces it.
        EXPECT_EQ(font->selectedText(), QStringLiteral("9.15"));
        // The size must be valid again before the next step, since typing on the import page first
        // has to leave this one.
        Type(sheet, kShow, 10172, QStringLiteral("9.1"));

        // Four texts of 50 bytes are too long together, also when OK is pressed.
        for (int id : {4000, 1331, 1332, 1333})
            Type(sheet, kImport, id, fifty);
        m_boxes.clear();
        // OK runs the same check as a page change: 4 x 50 = 200 bytes are refused and the sheet
        // stays visible.
        PressOk(sheet);
        EXPECT_EQ(m_boxes.lastText(),
            QStringLiteral(
                "日付振り分けのフォルダ名が長すぎます。\n全角100文字、半角200文字以内にして下さい。"));
        EXPECT_EQ(m_boxes.lastCaption(), AppTitle());
        EXPECT_TRUE(sheet->isVisible());
        // 4 x 48 = 192 bytes pass, which lets the sheet move on to the scan page.
        for (int id : {4000, 1331, 1332, 1333})
            Type(sheet, kImport, id, fortyEight);

        // The scan title may be empty only with a date or time part.
        Type(sheet, kScan, 10160, QString());
        // Both boxes go to their first entry, so neither a date nor a time part can stand in for
        // the missing title.
        Control<QComboBox>(sheet, kScan, 10161)->setCurrentIndex(0);
        Control<QComboBox>(sheet, kScan, 10162)->setCurrentIndex(0);
        m_boxes.clear();
        EXPECT_FALSE(sheet->SetActivePage(kImage));
        EXPECT_EQ(m_boxes.lastText(), QStringLiteral("画像のタイトル名を入力してください。"));
        // A time part alone is enough to make the empty title acceptable.
        Control<QComboBox>(sheet, kScan, 10162)->setCurrentIndex(1);
        EXPECT_TRUE(sheet->SetActivePage(kImage));

        // A favourite's name longer than 40 bytes changes nothing.
        m_boxes.clear();
        // 21 characters of two bytes make 42, over the limit of 40.
        Type(sheet, kTag, 4000, QString(21, QChar(u'あ')));
        Click(sheet, kTag, 1293);
        EXPECT_EQ(m_boxes.lastText(), QStringLiteral("名称が長すぎます。全角20文字以内にしてください。"));
        EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("お気に入りの名称変更"));
        // The refused rename does not hold up OK, because the stored name was never touched.
        PressOk(sheet);
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(m_s.KankyoShowFontSize, 91);
    EXPECT_TRUE(m_changes.fontSizeChanged);
    EXPECT_EQ(m_changes.fontSize, 91);
    EXPECT_TRUE(m_changes.redisplay);
    EXPECT_FALSE(m_changes.movieSizeChanged);
    for (const QString& t : m_s.KankyoImportDateFormat)
        EXPECT_EQ(t, fortyEight);
    EXPECT_EQ(m_s.KankyoTagName[0], QStringLiteral("お気に入り１"));
    EXPECT_EQ(m_s.KankyoScanNameBase, QString());
}

TEST_F(PreferencesSheetTest, ColoursChangeTheFrameAtOnceAndCancelPutsAllSixBack)
{
    // Colours are written to m_s while the sheet is open, so the comparison after Cancel needs a
    // copy taken beforehand.
    const MainFrameSettings before = m_s;
    int repaintsDuring = 0;
    const bool ok = Run(false, [&](CDlgKankyoPropSheet* sheet) {
        sheet->SetActivePage(kColor);
        auto* page = static_cast<CDlgKankyoColor*>(sheet->GetPage(kColor));
        // The stored pair is the silver-purple preset.
        EXPECT_EQ(page->GetDlgItem<QComboBox>(1076)->currentText(), QStringLiteral("シルバーパープル"));
        page->ChoosePreset(1);
        EXPECT_EQ(m_s.KankyoColorGradient1, 0xFFF0F0);
        EXPECT_EQ(m_s.KankyoColorGradient2, 0xD2875A);
        // The stored number has red in its lowest byte, as in a Windows COLORREF: red 0x12, green
        // 0x34 and blue 0x56 become 0x563412.
        page->TakeColor(1201, QColor(0x12, 0x34, 0x56));
        EXPECT_EQ(m_s.KankyoColorBackColor, 0x563412);
        // This button resets the item, background and preview background colours together and
        // counts as a single repaint.
        Click(sheet, kColor, 1203);
        EXPECT_EQ(m_s.KankyoColorItemColor, 0xD6D6D6);
        EXPECT_EQ(m_s.KankyoColorBackColor, 0xFFFFFF);
        EXPECT_EQ(m_s.KankyoColorPreBackColor, 0x808080);
        // Taken before Cancel, which repaints once more. The preset, the chosen colour and the
        // reset make 3, and Cancel brings the total to 4.
        repaintsDuring = m_repaints;
        PressCancel(sheet);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(repaintsDuring, 3);
    EXPECT_EQ(m_repaints, 4) << "Cancel repaints the skin with the old colours";
    EXPECT_TRUE(m_s == before);

    // With OK the chosen colours stay.
    ASSERT_TRUE(Run(false, [](CDlgKankyoPropSheet* sheet) {
        sheet->SetActivePage(kColor);
        static_cast<CDlgKankyoColor*>(sheet->GetPage(kColor))->ChoosePreset(10);
        PressOk(sheet);
    }));
    EXPECT_EQ(m_s.KankyoColorGradient1, 0xF0F0FF);
    EXPECT_EQ(m_s.KankyoColorGradient2, 0x1C6AE2);
}

TEST_F(PreferencesSheetTest, ExifButtonsMoveFieldsBetweenTheLists)
{
    // With -1 everywhere no field is shown, so all 35 start in the hidden list, where the row
    // equals the field number.
    m_s.KankyoExifPositions.fill(-1);
    const bool ok = Run(false, [](CDlgKankyoPropSheet* sheet) {
        sheet->SetActivePage(kExif);
        auto* page = sheet->GetPage(kExif);
        auto enabled = [&](int id) { return page->GetDlgItem<QPushButton>(id)->isEnabled(); };
        auto* shown = page->GetDlgItem<QListWidget>(1109);
        auto* hidden = page->GetDlgItem<QListWidget>(4003);
        // Nothing shown: only the two add buttons.
        EXPECT_TRUE(enabled(4004) && enabled(5005));
        EXPECT_FALSE(enabled(4006) || enabled(4007) || enabled(1247) || enabled(1248));
        EXPECT_EQ(hidden->count(), 35);

        hidden->setCurrentRow(7);
        Click(sheet, kExif, 5005); // 生成日時
        // Row 1 is still field 1, because the field taken out before it was further down, at row
        // 7.
        hidden->setCurrentRow(1);
        Click(sheet, kExif, 5005); // ﾌｧｲﾙｻｲｽﾞ
        EXPECT_EQ(shown->count(), 2);
        EXPECT_EQ(shown->currentRow(), 1) << "the added field is selected";
        EXPECT_TRUE(enabled(1247));
        EXPECT_FALSE(enabled(1248));
        // 1247 moves the selected field up and 1248 moves it down. The selection travels with the
        // field, and each button is disabled at its own end of the list.
        Click(sheet, kExif, 1247);
        EXPECT_EQ(shown->item(0)->text(), QStringLiteral("ﾌｧｲﾙｻｲｽﾞ"));
        EXPECT_EQ(shown->currentRow(), 0);
        EXPECT_FALSE(enabled(1247));
        EXPECT_TRUE(enabled(1248));

        Click(sheet, kExif, 4004);
        EXPECT_EQ(shown->count(), 35);
        EXPECT_EQ(hidden->count(), 0);
        EXPECT_FALSE(enabled(4004) || enabled(5005));
        // Removing all fields returns them to the hidden list in field order, which the row
        // numbers used next rely on.
        Click(sheet, kExif, 4007);
        EXPECT_EQ(shown->count(), 0);
        // From here the shown list goes from 34 to 34, 2. Moving the first row down gives 2, 34,
        // adding field 0 gives 2, 34, 0, and removing row 1 leaves 2, 0.
        hidden->setCurrentRow(34);
        Click(sheet, kExif, 5005);
        hidden->setCurrentRow(2);
        Click(sheet, kExif, 5005);
        shown->setCurrentRow(0);
        Click(sheet, kExif, 1248);
        Click(sheet, kExif, 5005); // the first hidden entry: ｵﾘｼﾞﾅﾙ名称
        shown->setCurrentRow(1);
        Click(sheet, kExif, 4006);
        PressOk(sheet);
    });
    ASSERT_TRUE(ok);
    // 画像ｻｲｽﾞ (2), then ｵﾘｼﾞﾅﾙ名称 (0); ｼｰﾝﾀｲﾌﾟ (34) was removed.
    std::array<int, 35> expected;
    // Indexed by field with the place as value, so the final list 2, 0 becomes place 0 for field 2
    // and place 1 for field 0.
    expected.fill(-1);
    expected[2] = 0;
    expected[0] = 1;
    EXPECT_EQ(m_s.KankyoExifPositions, expected);
}

TEST_F(PreferencesSheetTest, HiddenPagesEditTheDocumentListAndTheDebugSwitch)
{
    // The switch is global to the process, so the test sets it at the start and turns it off again
    // at the end to keep other tests unaffected.
    SetDebugCommandsEnabled(false);
    m_s.KankyoThumbExt = QStringLiteral("*.DOC|*.pdf|");
    const bool ok = Run(true, [&](CDlgKankyoPropSheet* sheet) {
        ASSERT_EQ(sheet->GetPageCount(), 10);
        EXPECT_EQ(sheet->Tabs()->tabText(kThumb), QStringLiteral("サムネイル"));
        // The stored "*.DOC" is shown in lower case, and the closing bar does not produce an empty
        // entry.
        EXPECT_EQ(Control<QLineEdit>(sheet, kThumb, 1030)->text(), QStringLiteral("*.doc, *.pdf"));
        EXPECT_FALSE(Control<QPushButton>(sheet, kThumb, 1031)->isEnabled());
        Type(sheet, kThumb, 1030, QStringLiteral("*."));
        EXPECT_FALSE(sheet->SetActivePage(kDebug));
        EXPECT_EQ(m_boxes.lastText(), QStringLiteral("対象ファイルの拡張子が不正です。"));
        // Must be valid, since the click on the debug page that follows first leaves this page and
        // runs its check. The result is stored in lower case with "*." added.
        Type(sheet, kThumb, 1030, QStringLiteral(".jpg, PNG"));
        Click(sheet, kDebug, 572);
        PressOk(sheet);
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(m_s.KankyoThumbExt, QStringLiteral("*.jpg|*.png|"));
    EXPECT_TRUE(g_bDebugCommands);
    SetDebugCommandsEnabled(false);
}

// Sends mouse events straight to a page that stands outside the sheet, to test which mix of
// buttons, keys and click kind reveals the folder limit.
TEST_F(PreferencesSheetTest, FolderLimitAppearsOnlyForItsCombination)
{
    CDlgKankyoShow page;
    page.OnInitDialog();
    page.resize(400, 300);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The button that causes the event is the right one throughout; buttons gives the set held
    // down at that moment, so a left button held as well is passed there.
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
        const QPointF at(200, 280);
        QMouseEvent e(type, at, page.mapToGlobal(at), Qt::RightButton, buttons, mods);
        QApplication::sendEvent(&page, &e);
    };
    SetDebugCommandsEnabled(false);
    const auto both = Qt::MouseButtons(Qt::LeftButton | Qt::RightButton);
    const auto keys = Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier);
    // With the switch off, three near misses are tried: a single press with the right button
    // alone, a double click without the left button held, and a double click without Ctrl.
    send(QEvent::MouseButtonPress, Qt::RightButton, keys);
    send(QEvent::MouseButtonDblClick, Qt::RightButton, keys);
    send(QEvent::MouseButtonDblClick, both, Qt::ShiftModifier);
    EXPECT_FALSE(page.IsFolderLimitShown());
    // With the switch on, the smaller combination on a single click.
    SetDebugCommandsEnabled(true);
    send(QEvent::MouseButtonPress, Qt::RightButton, keys);
    EXPECT_TRUE(page.IsFolderLimitShown());
    // Off again, so that the second page has to be opened by the full combination and not by the
    // smaller one.
    SetDebugCommandsEnabled(false);

    // A new page is needed because the first already shows the limit.
    CDlgKankyoShow other;
    other.resize(400, 300);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    const QPointF at(200, 280);
    // The full combination: a right double click with both buttons held and Shift and Ctrl down.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, other.mapToGlobal(at), Qt::RightButton, both, keys);
    QApplication::sendEvent(&other, &dbl);
    EXPECT_TRUE(other.IsFolderLimitShown());
}

TEST(PreferencesCommand, OkSavesThePreferenceGroupAndTellsTheView)
{
    // Starts from an empty profile, so the values read later can only come from this test's own
    // OK.
    ResetProfileForTests();
    Profile().clear();
    Profile().sync();
    // A plain pointer to look at the view with. The frame receives ownership from the factory, so
    // it must not be used once the frame is gone.
    FakeFrameView* view = nullptr;
    CMainFrame frame([&](CMainFrame&) {
        auto v = std::make_unique<FakeFrameView>();
        view = v.get();
        return v;
    });
    ASSERT_TRUE(frame.Create());
    MessageRecorder boxes;
    testsupport::WhenModal("CDlgKankyoPropSheet", [](QWidget* w) {
        auto* sheet = static_cast<CDlgKankyoPropSheet*>(w);
        // Saved as tenths, so 8.5 is read back from the profile as 85. The default of 0 passed
        // when reading would reveal a missing key.
        Type(sheet, kShow, 10172, QStringLiteral("8.5"));
        Click(sheet, kViewer, 1041);
        PressOk(sheet);
    });
    EXPECT_TRUE(frame.Preferences().OnPreferences(false));
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("KankyoShowFontSize"), 0), 85);
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("KankyoViewerConfirm"), 0), 1);
    // Exactly one notification is required before its first element is read below.
    ASSERT_EQ(view->preferenceChanges.size(), 1u);
    EXPECT_TRUE(view->preferenceChanges[0].fontSizeChanged);
    EXPECT_EQ(view->preferenceChanges[0].fontSize, 85);

    // Cancel saves nothing and tells the view nothing.
    testsupport::WhenModal("CDlgKankyoPropSheet", [](QWidget* w) {
        auto* sheet = static_cast<CDlgKankyoPropSheet*>(w);
        // 3 lies within the accepted range of 2 to 11, so it is Cancel and not the check that
        // discards it.
        Type(sheet, kShow, 10172, QStringLiteral("3"));
        PressCancel(sheet);
    });
    EXPECT_FALSE(frame.Preferences().OnPreferences(false));
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("KankyoShowFontSize"), 0), 85);
    EXPECT_EQ(view->preferenceChanges.size(), 1u);
    // The frame's settings in memory must agree with the profile after Cancel, not just the saved
    // value.
    EXPECT_EQ(frame.Settings().KankyoShowFontSize, 85);
}

} // namespace
