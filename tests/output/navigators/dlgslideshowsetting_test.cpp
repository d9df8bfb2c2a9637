// The slideshow settings dialog: the interval's range check over the whole
// number typed, the video switches' enabling, the stored effect's row and what
// OK gives back, the sample's place in the preview and the preview's run, and
// the settings service round trip with and without the sample file.
#include "output/navigators/dlgslideshowsetting.h"
#include "platform/settings/profile.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives the slideshow settings dialog in two ways. Some tests fill a dialog on the stack, open it
// modeless and click its controls directly; others register a callback with WhenModal and then
// enter DoModal or the service's Run, the callback acting as the user until it closes the dialog.
// Results are read back from the dialog's members, from its preview control, or from the settings
// handed to the service. Message boxes are recorded in the fixture, so a test can also demand that
// none appeared. The profile and g_ProgramDir are global state, which the fixture clears or
// restores around each test.
const QString kRangeMessage = QStringLiteral("表示の間隔は、1秒～30秒の範囲で設定してください。");

class SlideShowSettingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetProfileForTests();
        Profile().clear();
        // Two tests point g_ProgramDir at a folder of their own; TearDown puts this value back so
        // later tests do not see it.
        m_savedProgramDir = g_ProgramDir;
    }
    void TearDown() override { g_ProgramDir = m_savedProgramDir; }

    // A dialog filled as the slideshow command fills it from the defaults.
    static void Fill(CDlgSlideShowSetting& d)
    {
        d.m_nInterval = 3;
        d.m_bSkipMovie = true;
        d.m_nMovieSize = 1;
        // Rows 0 and 1 of the effect list share code 2000 and are told apart by P1: with 10 the
        // dialog opens on row 1, with 2 it would open on row 0.
        d.m_nEffectStyle = 2000;
        d.m_nEffectP1 = 10;
        d.m_nEffectP2 = 50;
        d.m_nEffectP3 = 1;
    }
    static void Open(CDlgSlideShowSetting& d)
    {
        // Stands in for the start of DoModal: the dialog is initialised by hand and shown without
        // a modal loop, so the test keeps control and can work the widgets line by line. Whatever
        // the dialog should start with, the sample included, is set before this call.
        ASSERT_TRUE(d.OnInitDialog());
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    }
    template <class W> static W* Item(CDlgSlideShowSetting& d, int id)
    {
        auto* w = d.GetDlgItem<W>(id);
        // Only records the failure, with the id that was asked for; a null pointer still goes back
        // to the caller.
        EXPECT_TRUE(w) << id;
        return w;
    }
    static QImage Sample(int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB32);
        // The preview test looks for this same colour after the effect is started, so the two must
        // change together.
        img.fill(QColor(200, 40, 40));
        return img;
    }
    testsupport::MessageRecorder m_boxes;
    QString m_savedProgramDir;
};

TEST_F(SlideShowSettingTest, TheIntervalIsCheckedAsAWholeNumber)
{
    // The range ends are tested from both sides: 0 and 31 fail, 1 and 30 pass. 65537 is 65536 + 1
    // and would pass as 1 if the number were cut to 16 bits before the check. " 12s" shows that a
    // leading space and trailing letters do not make a number unacceptable.
    struct Case {
        const char* typed;
        bool accepted;
    } cases[]{{"0", false}, {"31", false}, {"65537", false}, {"-1", false}, {"", false}, {"abc", false},
        {"1", true}, {"30", true}, {" 12s", true}};
    for (const Case& c : cases) {
        CDlgSlideShowSetting dlg;
        Fill(dlg);
        m_boxes.clear();
        int result = -1;
        // Registered before DoModal, which does not return until the dialog ends.
        testsupport::WhenModal("CDlgSlideShowSetting", [&](QWidget*) {
            Item<QLineEdit>(dlg, CDlgSlideShowSetting::IDC_INTERVAL)->setText(QString::fromLatin1(c.typed));
            Item<QPushButton>(dlg, IDOK)->click();
            // A refused OK leaves the dialog open, and DoModal would never return. Ending it with
            // IDCANCEL here is what makes IDCANCEL the expected result of the refused cases.
            if (dlg.isVisible())
                dlg.EndDialog(IDCANCEL);
        });
        result = dlg.DoModal();
        EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL) << c.typed;
        if (c.accepted) {
            EXPECT_EQ(m_boxes.count(), 0u) << c.typed;
            EXPECT_EQ(dlg.m_nInterval, ParseIntervalText(QString::fromLatin1(c.typed))) << c.typed;
        } else {
            ASSERT_EQ(m_boxes.count(), 1u) << c.typed;
            EXPECT_EQ(m_boxes.lastText(), kRangeMessage);
            EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("スライドショー設定"));
            EXPECT_EQ(dlg.m_nInterval, 3) << "a refused interval is not taken";
        }
    }
    // Digits beyond the range of an int are held at its largest value instead of wrapping round,
    // so such a number stays above 30.
    EXPECT_EQ(ParseIntervalText(QStringLiteral("99999999999999999999")), 2147483647);
}

TEST_F(SlideShowSettingTest, TheVideoSwitchesEnableEachOther)
{
    CDlgSlideShowSetting dlg;
    Fill(dlg);
    Open(dlg);
    auto* skip = Item<QCheckBox>(dlg, CDlgSlideShowSetting::IDC_SKIP_MOVIE);
    auto* play = Item<QCheckBox>(dlg, CDlgSlideShowSetting::IDC_MOVIE_PLAY);
    auto* wait = Item<QCheckBox>(dlg, CDlgSlideShowSetting::IDC_WAIT_MOVIE);
    auto* size = Item<QComboBox>(dlg, CDlgSlideShowSetting::IDC_MOVIE_SIZE);
    EXPECT_TRUE(skip->isChecked());
    EXPECT_FALSE(play->isEnabled());
    EXPECT_FALSE(wait->isEnabled());
    EXPECT_FALSE(size->isEnabled());
    EXPECT_EQ(size->currentText(), QStringLiteral("100%"));

    // Skipping was on from Fill, so this click turns it off and frees the play switch and the size
    // box.
    QTest::mouseClick(skip, Qt::LeftButton);
    EXPECT_TRUE(play->isEnabled());
    EXPECT_FALSE(wait->isEnabled()) << "waiting needs playing";
    EXPECT_TRUE(size->isEnabled());
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(wait->isEnabled());
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_FALSE(wait->isEnabled());

    // The music controls keep their enabling but never show.
    for (int id : {CDlgSlideShowSetting::IDC_PLAY_BGM, CDlgSlideShowSetting::IDC_BGM_NAME,
             CDlgSlideShowSetting::IDC_BGM_BROWSE})
        EXPECT_FALSE(Item<QWidget>(dlg, id)->isVisible()) << id;
    EXPECT_FALSE(Item<QWidget>(dlg, CDlgSlideShowSetting::IDC_BGM_NAME)->isEnabled());
    // click() needs the box enabled but not visible, so it works on a control that never shows.
    Item<QCheckBox>(dlg, CDlgSlideShowSetting::IDC_PLAY_BGM)->click();
    EXPECT_TRUE(Item<QWidget>(dlg, CDlgSlideShowSetting::IDC_BGM_NAME)->isEnabled());
    EXPECT_TRUE(Item<QWidget>(dlg, CDlgSlideShowSetting::IDC_BGM_BROWSE)->isEnabled());
}

TEST_F(SlideShowSettingTest, TheStoredEffectChoosesItsRowAndOkGivesTheRowsValues)
{
    // The incoming p1 only helps to choose the row; OK gives the row's own values. So 2000 with 10
    // and 2000 with 1 both open on row 1 and both come back as 5, 6, 1. The incoming delay is on
    // the doubled scale and the outgoing one is not: 2 finds row 0, whose own delay is 1.
    struct Case {
        int code, p1;
        int row; // selected when the dialog opens
        int outCode, outP1, outP2, outP3; // what OK gives back
    } cases[]{
        {2000, 2, 0, 2000, 1, 50, 1},
        {2000, 10, 1, 2000, 5, 6, 1},
        {2000, 1, 1, 2000, 5, 6, 1},
        {3001, 10, 6, 3001, 5, 6, 1},
        {7000, 10, 7, 7000, 5, 12, 1},
        // A code of no row leaves the list without a selection; OK gives "なし".
        {1234, 2, -1, 2000, 1, 50, 1},
        {0xFFFF, 0xFFFF, -1, 2000, 1, 50, 1},
    };
    for (const Case& c : cases) {
        CDlgSlideShowSetting dlg;
        Fill(dlg);
        dlg.m_nEffectStyle = std::uint16_t(c.code);
        dlg.m_nEffectP1 = std::uint16_t(c.p1);
        testsupport::WhenModal("CDlgSlideShowSetting", [&](QWidget*) {
            auto* list = Item<QListWidget>(dlg, CDlgSlideShowSetting::IDC_EFFECT_LIST);
            EXPECT_EQ(list->count(), 9);
            EXPECT_EQ(list->currentRow(), c.row) << c.code << " " << c.p1;
            Item<QPushButton>(dlg, IDOK)->click();
        });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_nEffectStyle, c.outCode) << c.code << " " << c.p1;
        EXPECT_EQ(dlg.m_nEffectP1, c.outP1);
        EXPECT_EQ(dlg.m_nEffectP2, c.outP2);
        EXPECT_EQ(dlg.m_nEffectP3, c.outP3);
    }
    EXPECT_EQ(m_boxes.count(), 0u);
}

TEST_F(SlideShowSettingTest, TheSampleIsCentredAtItsSizeOrReducedAndThePreviewPlaysTheEffect)
{
    // A sample that fits keeps its size: 100 x 60 sits at (240 - 100) / 2 = 70 and (180 - 60) / 2
    // = 60. A larger one is reduced in proportion: 480 x 180 is halved to 240 x 90 with its top at
    // 45, and 120 x 360 to 60 x 180 with its left at 90.
    struct Case {
        int w, h;
        QRect place; // in the preview's box of 240 x 180
    } cases[]{
        {100, 60, QRect(70, 60, 100, 60)},
        {480, 180, QRect(0, 45, 240, 90)},
        {120, 360, QRect(90, 0, 60, 180)},
    };
    for (const Case& c : cases) {
        // Declared ahead of the dialog, which is handed its address, so that it is destroyed after
        // the dialog.
        CLeadEx sample;
        ASSERT_EQ(sample.SetImage(Sample(c.w, c.h)), 0);
        CDlgSlideShowSetting dlg;
        Fill(dlg);
        dlg.SetSample(&sample);
        Open(dlg);
        QWidget* preview = dlg.PreviewControl().View().GetWindow();
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview, dlg.GetDlgItem(CDlgSlideShowSetting::IDC_PREVIEW));
        // A widget's geometry is relative to its parent, here the preview frame, so the place is
        // an offset within the box.
        EXPECT_EQ(preview->geometry(), c.place) << c.w << "x" << c.h;
        EXPECT_EQ(preview->parentWidget(), dlg.GetDlgItem(CDlgSlideShowSetting::IDC_PREVIEW_FRAME));
        EXPECT_EQ(int(dlg.PreviewControl().PictureWidth()), c.place.width());
        EXPECT_EQ(int(dlg.PreviewControl().PictureHeight()), c.place.height());
    }

    // The preview: the chosen row's effect runs on the sample, with the delay,
    // grain and passes in place, and the effect is none again afterwards.
    CLeadEx sample;
    ASSERT_EQ(sample.SetImage(Sample(100, 60)), 0);
    CDlgSlideShowSetting dlg;
    Fill(dlg);
    dlg.SetSample(&sample);
    Open(dlg);
    CLeadEx& preview = dlg.PreviewControl();
    (void)preview.Fill(0x00FF00); // something else shown before
    Item<QListWidget>(dlg, CDlgSlideShowSetting::IDC_EFFECT_LIST)->setCurrentRow(7);
    Item<QPushButton>(dlg, CDlgSlideShowSetting::IDC_PREVIEW_BUTTON)->click();
    // Row 7 is code 7000 with delay 5, grain 12 and one pass. The effect itself already reads 1000
    // again although its run has not finished, while the other three values stay as the row set
    // them.
    EXPECT_EQ(preview.View().PaintEffect(), 1000);
    EXPECT_EQ(preview.View().EffectDelay(), 5);
    EXPECT_EQ(preview.View().EffectGrain(), 12);
    EXPECT_EQ(preview.View().EffectMaxPass(), 1);
    EXPECT_TRUE(preview.View().AutoRepaint());
    EXPECT_EQ(preview.ToImage().pixel(50, 30), QColor(200, 40, 40).rgb()) << "the sample again";
    EXPECT_TRUE(preview.View().EffectRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !preview.View().EffectRunning(); }, 60000));
    // Cancel frees the preview.
    dlg.OnCancel();
    // The reference is still good here: OnCancel empties the control, but the dialog object lives
    // to the end of the test.
    EXPECT_EQ(preview.PictureHandle(), 0);
    EXPECT_EQ(preview.View().GetWindow(), nullptr);
}

TEST_F(SlideShowSettingTest, TheServiceTakesAndGivesTheSettingsAsTheFrameKeepsThem)
{
    // The sample beside the program.
    const QString folder = testsupport::MakeTempDir(QStringLiteral("program")) + u'/';
    // Ends in a slash, since the sample's name is appended to it directly.
    g_ProgramDir = folder;
    ASSERT_TRUE(Sample(320, 240).save(folder + QStringLiteral("SlideshowSample.bmp"), "BMP"));

    MainFrameSettings s;
    s.SlideShowInterval = 7;
    s.SlideShowEffectStyle = 2000;
    s.SlideShowEffectDelay = 2; // row 0's delay, doubled
    // Four times the 50 that row 0 gives, the scale on which the frame keeps the grain.
    s.SlideShowEffectGrain = 200;
    bool imageAndText = true;
    CSlideShowSettingService service;
    bool previewShown = false;
    testsupport::WhenModal("CDlgSlideShowSetting", [&](QWidget* w) {
        auto* d = static_cast<CDlgSlideShowSetting*>(w);
        EXPECT_EQ(d->GetDlgItem<QLineEdit>(CDlgSlideShowSetting::IDC_INTERVAL)->text(), QStringLiteral("7"));
        EXPECT_TRUE(d->GetDlgItem<QCheckBox>(CDlgSlideShowSetting::IDC_SHOW_TEXT)->isChecked());
        EXPECT_EQ(d->GetDlgItem<QListWidget>(CDlgSlideShowSetting::IDC_EFFECT_LIST)->currentRow(), 0);
        // Noted inside the callback because the service owns the dialog, which the test cannot
        // reach after Run.
        previewShown = d->PreviewControl().View().GetWindow() != nullptr;
        // The sample's 320 x 240 is reduced to three quarters and fills the box exactly.
        EXPECT_EQ(d->PreviewWidth(), 240);
        EXPECT_EQ(d->PreviewHeight(), 180);
        d->GetDlgItem<QLineEdit>(CDlgSlideShowSetting::IDC_INTERVAL)->setText(QStringLiteral("12"));
        d->GetDlgItem<QCheckBox>(CDlgSlideShowSetting::IDC_SHOW_TEXT)->setChecked(false);
        d->GetDlgItem<QCheckBox>(CDlgSlideShowSetting::IDC_REPEAT)->setChecked(true);
        d->GetDlgItem<QListWidget>(CDlgSlideShowSetting::IDC_EFFECT_LIST)->setCurrentRow(2);
        d->GetDlgItem<QPushButton>(IDOK)->click();
    });
    ASSERT_TRUE(service.Run(nullptr, s, imageAndText));
    EXPECT_TRUE(previewShown);
    EXPECT_EQ(s.SlideShowInterval, 12);
    EXPECT_EQ(s.SlideShowRepeat, 1);
    EXPECT_FALSE(imageAndText);
    EXPECT_EQ(s.SlideShowEffectStyle, 2001);
    // Row 2 gives delay 5 and grain 6; the service stores 5 x 2 = 10 and 6 x 4 = 24.
    EXPECT_EQ(s.SlideShowEffectDelay, 10) << "doubled";
    EXPECT_EQ(s.SlideShowEffectGrain, 24) << "times four";
    EXPECT_EQ(s.SlideShowEffectMaxPass, 1);

    // Without the sample the dialog works with an empty preview; cancel keeps
    // the settings.
    QFile::remove(folder + QStringLiteral("SlideshowSample.bmp"));
    const MainFrameSettings before = s;
    testsupport::WhenModal("CDlgSlideShowSetting", [&](QWidget* w) {
        auto* d = static_cast<CDlgSlideShowSetting*>(w);
        previewShown = d->PreviewControl().View().GetWindow() != nullptr;
        d->GetDlgItem<QCheckBox>(CDlgSlideShowSetting::IDC_REPEAT)->setChecked(false);
        d->GetDlgItem<QPushButton>(CDlgSlideShowSetting::IDC_PREVIEW_BUTTON)->click();
        d->GetDlgItem<QPushButton>(IDCANCEL)->click();
    });
    EXPECT_FALSE(service.Run(nullptr, s, imageAndText));
    // The first run left this true, so false proves that the second callback ran and found no
    // preview window.
    EXPECT_FALSE(previewShown);
    EXPECT_TRUE(s == before);
    EXPECT_EQ(m_boxes.count(), 0u);
}

// The program folder holds the sample the preview shows.
TEST_F(SlideShowSettingTest, TheSampleIsShippedBesideTheProgram)
{
    // Looks in the src folder next to the test program's own folder, so it depends on the layout
    // of the build tree. absolutePath gives no closing slash, hence the one added.
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    CLeadEx sample;
    ASSERT_EQ(sample.LoadImageGuarded(g_ProgramDir + QStringLiteral("SlideshowSample.bmp"), 0, 1, 1, 1), 0);
    EXPECT_EQ(int(sample.PictureWidth()), 320);
    EXPECT_EQ(int(sample.PictureHeight()), 240);
}

} // namespace
