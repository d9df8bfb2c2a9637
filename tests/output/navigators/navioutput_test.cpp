// The output and usage navigators in a main frame with recording commands: the
// picture checks over the browser's selection, the messages and captions, the
// commands handed on once the navigator is closed, the file choice, the Word
// notice and the calendar's print pattern; and the navigation bar's commands.
#include "browser/mainview/browsercommands.h"
#include "output/navigators/dlgnaviinput.h"
#include "output/navigators/dlgslideshowsetting.h"
#include "output/navigators/navigatorfixture.h"
#include "output/navigators/navioutput.h"

#include <QRadioButton>

namespace {

using OutputNaviTest = NavigatorTest;

// Told when videos are left out beside pictures and the command still runs; the next text is for
// selections with videos alone, where no command follows.
const QString kVideosIgnored = QStringLiteral("選択されたアイテムに動画が含まれていますが、無視されます。");
const QString kNoPicture = QStringLiteral("選択されたアイテムに画像がありません。");

// Goes the whole way from the registered command to the navigator, the click and the recorded
// print. Two pictures and a video raise one notice and still run Print once.
TEST_F(OutputNaviTest, PrintWithPicturesAndAVideoTellsTheVideosAreLeftOutThenPrints)
{
    SelectItemsOfTypes({IT_PICTURE, IT_PICTURE, IT_VIDEO});
    bool opened = false;
    testsupport::WhenModal("CDlgNaviOutput", [&](QWidget* w) {
        opened = true;
        // The command must wait until the navigator has closed, so nothing may be recorded at this
        // point.
        EXPECT_TRUE(Ran().empty()) << "nothing runs while the navigator is open";
        Click(w, CDlgNaviOutput::IDC_PRINT);
    });
    // Returns after the navigator has closed and its command has run, so the results can be
    // checked straight away.
    EXPECT_TRUE(Commands().Trigger(cmd::NaviOutput));
    EXPECT_TRUE(opened);
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), kVideosIgnored);
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("用紙にプリントする"));
    EXPECT_EQ(m_boxes.messages()[0].type, unsigned(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(Ran(), std::vector<int>{cmd::Print});
}

// Shows two separate gates. The bar's command refuses with its own message and does not open the
// navigator; a navigator opened directly ends with IDOK, without a message or a command.
TEST_F(OutputNaviTest, ASelectionWithoutPicturesPrintsNothing)
{
    // A document alone: the navigation bar refuses, and the navigator itself
    // closes without a word.
    SelectItemsOfTypes({4});
    // No dialog handler is armed, as the navigator must not open here.
    EXPECT_TRUE(Commands().Trigger(cmd::NaviOutput));
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral(
            "出力可能なサムネイルが選択されていません。出力するアイテムのサムネイルを選択してください。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("出力ナビ"));
    m_boxes.clear();
    {
        CDlgNaviOutput navi(*m_frame, *m_view);
        EXPECT_EQ(RunClicking(navi, CDlgNaviOutput::IDC_PRINT, "CDlgNaviOutput"), IDOK);
    }
    EXPECT_EQ(m_boxes.count(), 0u);
    EXPECT_TRUE(Ran().empty());
}

// With no picture left after the videos are set aside, both buttons give the exclamation box and
// hand nothing on, yet the navigator still ends with IDOK.
TEST_F(OutputNaviTest, VideosAloneAreRefusedForPrintAndWord)
{
    SelectItemsOfTypes({IT_VIDEO, IT_VIDEO});
    for (const int button : {int(CDlgNaviOutput::IDC_PRINT), int(CDlgNaviOutput::IDC_WORD)}) {
        m_boxes.clear();
        CDlgNaviOutput navi(*m_frame, *m_view);
        EXPECT_EQ(RunClicking(navi, button, "CDlgNaviOutput"), IDOK);
        ASSERT_EQ(m_boxes.count(), 1u) << button;
        EXPECT_EQ(m_boxes.lastText(), kNoPicture);
        EXPECT_EQ(m_boxes.messages()[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(m_boxes.lastCaption(),
            button == CDlgNaviOutput::IDC_PRINT ? QStringLiteral("用紙にプリントする")
                                                : QStringLiteral("Wordに転送する"));
    }
    EXPECT_TRUE(Ran().empty());
    // The flag tells the Word command that the user has already had the notice. It must stay unset
    // when no command follows, or a later transfer would go without its warning.
    EXPECT_FALSE(m_view->BrowserCommands().WordWarningShown()) << "no Word command follows";
}

// The same mixed selection is treated in two ways: Word gets the notice and a flag for the command
// that follows, mail goes straight out.
TEST_F(OutputNaviTest, WordIsToldOfTheNoticeAndMailGoesWithoutACheck)
{
    SelectItemsOfTypes({IT_PICTURE, IT_VIDEO});
    bool flagWhenRun = false;
    RecordedCommands word;
    Commands().StandIn(&word, {{.id = cmd::SendToWord, .run = [&] {
                                    // Read from inside the command, because what counts is the
                                    // flag's state while the command runs.
                                    flagWhenRun = m_view->BrowserCommands().WordWarningShown();
                                    word.ran.push_back(cmd::SendToWord);
                                }}});
    {
        CDlgNaviOutput navi(*m_frame, *m_view);
        EXPECT_EQ(RunClicking(navi, CDlgNaviOutput::IDC_WORD, "CDlgNaviOutput"), IDOK);
    }
    EXPECT_EQ(m_boxes.lastText(), kVideosIgnored);
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("Wordに転送する"));
    EXPECT_EQ(word.ran, std::vector<int>{cmd::SendToWord});
    EXPECT_TRUE(flagWhenRun) << "the command must not warn again";

    m_boxes.clear();
    CDlgNaviOutput navi(*m_frame, *m_view);
    EXPECT_EQ(RunClicking(navi, CDlgNaviOutput::IDC_MAIL, "CDlgNaviOutput"), IDOK);
    EXPECT_EQ(m_boxes.count(), 0u);
    EXPECT_EQ(Ran(), std::vector<int>{cmd::SendMail});
}

// Runs the file dialog on top of the navigator for each outcome. Any OK closes both, with or
// without a choice; a cancel returns to the navigator, which then has to be cancelled itself.
TEST_F(OutputNaviTest, TheFileChoiceHandsOnItsFeatureAndClosesTheNavigator)
{
    SelectItemsOfTypes({IT_PICTURE, IT_VIDEO});
    struct Case {
        int choice; // -1: none checked; -2: the file dialog cancelled
        int navigatorResult;
        std::vector<int> ran;
        // Expected for the PDF choice alone: the selection holds a video beside the picture, and
        // that is the one file feature here that gives the notice.
        bool notice;
    } cases[]{
        {-1, IDOK, {}, false},
        {0, IDOK, {cmd::MakeHtml}, false},
        {1, IDOK, {cmd::MakePdf}, true},
        {2, IDOK, {cmd::Export}, false},
        {-2, IDCANCEL, {}, false},
    };
    for (const Case& c : cases) {
        m_recorded->ran.clear();
        m_boxes.clear();
        CDlgNaviOutput navi(*m_frame, *m_view);
        bool noneChecked = false;
        testsupport::WhenModal("CDlgNaviOutput", [&](QWidget* w) {
            // Armed inside the navigator's handler and before the click, since the click opens the
            // file dialog modally.
            testsupport::WhenModal("CDlgNaviOutputFile", [&](QWidget* f) {
                auto* file = static_cast<CDlgNaviOutputFile*>(f);
                EXPECT_EQ(file->windowTitle(), QStringLiteral("出力ナビ-ファイルに保存する"));
                // Starts as false outside and is set to true only here, so it also fails if the
                // file dialog did not show. One checked radio button among the three turns it
                // false for good.
                noneChecked = true;
                for (int i = 0; i < 3; ++i)
                    noneChecked = noneChecked && !file->Radio(i)->isChecked();
                if (c.choice >= 0)
                    file->Radio(c.choice)->click();
                if (c.choice == -2) {
                    Click(f, IDCANCEL);
                    // The navigator stays open.
                    testsupport::WhenModal("CDlgNaviOutput", [](QWidget* again) { Click(again, IDCANCEL); });
                } else {
                    Click(f, IDOK);
                }
            });
            Click(w, CDlgNaviOutput::IDC_FILE);
        });
        // IDCANCEL comes from the second click on the navigator after the file dialog was
        // cancelled; the other cases end with IDOK.
        EXPECT_EQ(navi.Run(), c.navigatorResult) << c.choice;
        EXPECT_TRUE(noneChecked) << "no choice is checked at first";
        EXPECT_EQ(Ran(), c.ran) << c.choice;
        EXPECT_EQ(m_boxes.count(), c.notice ? 1u : 0u) << c.choice;
        if (c.notice) {
            EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("ファイルに保存する-PDFへ出力"));
        }
    }
}

// Four features take a single picture and refuse two, each with its own caption and second line
// after a shared first line. The playing cards go ahead with nothing selected.
TEST_F(OutputNaviTest, UsageChecksForOnePicture)
{
    const QString multiple = QStringLiteral("複数のアイテムが選択されています。\n");
    // Two pictures: each checked feature refuses and the navigator is cancelled.
    SelectItemsOfTypes({IT_PICTURE, IT_PICTURE});
    struct Case {
        int button;
        const char* caption;
        const char* line;
    } cases[]{
        {CDlgNaviUse::IDC_CALENDAR, "カレンダーを作成する", "カレンダーを作成できる画像は１つまでです。"},
        {CDlgNaviUse::IDC_WALLPAPER, "壁紙を作成する", "壁紙を作成できる画像は１つまでです。"},
        {CDlgNaviUse::IDC_STANDBY, "待ち受け画像を作成する", "待ち受け画像を作成できる画像は１つまでです。"},
        {CDlgNaviUse::IDC_ICON, "アイコン画像を作成する", "アイコンを作成できる画像は１つまでです。"},
    };
    for (const Case& c : cases) {
        m_boxes.clear();
        CDlgNaviUse navi(*m_frame, *m_view);
        // A refusal here ends the usage navigator with IDCANCEL, where the output navigator ends
        // with IDOK.
        EXPECT_EQ(RunClicking(navi, c.button, "CDlgNaviUse"), IDCANCEL) << c.button;
        ASSERT_EQ(m_boxes.count(), 1u);
        EXPECT_EQ(m_boxes.lastText(), multiple + QString::fromUtf8(c.line));
        EXPECT_EQ(m_boxes.lastCaption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(m_boxes.messages()[0].type, unsigned(MB_OK | MB_ICONINFORMATION));
    }
    EXPECT_TRUE(Ran().empty());

    // The playing cards need no picture.
    thumbs().Input().SelectNone();
    Settle();
    CDlgNaviUse cards(*m_frame, *m_view);
    EXPECT_EQ(RunClicking(cards, CDlgNaviUse::IDC_CARDS, "CDlgNaviUse"), IDOK);
    EXPECT_EQ(Ran(), std::vector<int>{cmd::CardMaker});
}

// Narrows the selection to one item at a time: the encrypted one is refused, the plain one passes
// all four features, and the standby image is then refused in calendar view.
TEST_F(OutputNaviTest, UsageWithOneItem)
{
    const std::vector<ItemData> items = SelectItemsOfTypes({IT_ENCRYPTED_PICTURE, IT_PICTURE});
    // An encrypted picture is no picture for the calendar.
    thumbs().Input().SelectOnly(IndexOf(items[0].ItemNo));
    Settle();
    // Set to a known value, so the refused run can be seen to leave it alone and the accepted one
    // to change it.
    m_frame->Settings().PrintPrnKind = 0;
    {
        CDlgNaviUse navi(*m_frame, *m_view);
        EXPECT_EQ(RunClicking(navi, CDlgNaviUse::IDC_CALENDAR, "CDlgNaviUse"), IDCANCEL);
    }
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("画像が選択されていません。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("カレンダーを作成する"));
    EXPECT_EQ(m_frame->Settings().PrintPrnKind, 0);
    EXPECT_TRUE(Ran().empty());

    // One picture: the calendar prints on the calendar pattern; the makers go.
    thumbs().Input().SelectOnly(IndexOf(items[1].ItemNo));
    Settle();
    m_boxes.clear();
    bool calendarPattern = false;
    RecordedCommands print;
    // The print pattern is looked at while Print runs, since it has to be in place by then; 2 is
    // the value expected for the calendar.
    Commands().StandIn(&print, {{.id = cmd::Print, .run = [&] {
                                     calendarPattern = m_frame->Settings().PrintPrnKind == 2;
                                     print.ran.push_back(cmd::Print);
                                 }}});
    for (const int button : {int(CDlgNaviUse::IDC_CALENDAR), int(CDlgNaviUse::IDC_WALLPAPER),
             int(CDlgNaviUse::IDC_STANDBY), int(CDlgNaviUse::IDC_ICON)}) {
        CDlgNaviUse navi(*m_frame, *m_view);
        EXPECT_EQ(RunClicking(navi, button, "CDlgNaviUse"), IDOK) << button;
    }
    EXPECT_EQ(m_boxes.count(), 0u);
    EXPECT_TRUE(calendarPattern);
    EXPECT_EQ(print.ran, std::vector<int>{cmd::Print});
    EXPECT_EQ(Ran(), (std::vector<int>{cmd::Wallpaper, cmd::StandbyImage, cmd::IconMaker}));

    // The standby image is refused while the calendar is shown.
    m_recorded->ran.clear();
    m_frame->Settings().m_bCalendarView = 1;
    CDlgNaviUse navi(*m_frame, *m_view);
    // Unlike the refusals for two pictures, this one ends with IDOK, and its box has no icon.
    EXPECT_EQ(RunClicking(navi, CDlgNaviUse::IDC_STANDBY, "CDlgNaviUse"), IDOK);
    m_frame->Settings().m_bCalendarView = 0;
    EXPECT_EQ(
        m_boxes.lastText(), QStringLiteral("カレンダー表示の為、待ち受け画像を作成することができません。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("待ち受け画像を作成する"));
    EXPECT_EQ(m_boxes.messages().back().type, unsigned(MB_OK));
    EXPECT_TRUE(Ran().empty());
}

// Sends each bar command through the main frame and identifies the dialog by its class and title.
// Each is cancelled, so no feature may run and no box may show.
TEST_F(OutputNaviTest, TheNavigationBarOpensEachNavigatorAndTheSlideshowSettings)
{
    SelectItemsOfTypes({IT_PICTURE});
    const struct {
        int command;
        const char* dialog;
        const char* title;
    } bar[]{
        {cmd::NaviInput, "CDlgNaviInput", "入力ナビ"},
        {cmd::NaviOutput, "CDlgNaviOutput", "出力ナビ"},
        {cmd::NaviUse, "CDlgNaviUse", "活用ナビ"},
    };
    for (const auto& b : bar) {
        // Empty until the dialog shows, so a navigator that does not open fails the title check.
        QString shown;
        testsupport::WhenModal(b.dialog, [&](QWidget* w) {
            shown = w->windowTitle();
            Click(w, IDCANCEL);
        });
        m_frame->OnCommand(b.command);
        EXPECT_EQ(shown, QString::fromUtf8(b.title)) << b.command;
    }
    EXPECT_EQ(m_boxes.count(), 0u);
    EXPECT_TRUE(Ran().empty());

    // The slideshow of the selected folder reaches its settings dialog.
    CSlideShowSettingService slides;
    // Declared after the service it points to, so it is removed before the service is destroyed.
    ScopedSeams withSlides(SeamSet().set<ISlideShowSettingDialog>(&slides));
    // Comes after the service is in place, so the command states are worked out with the settings
    // dialog available.
    Commands().Refresh();
    bool opened = false;
    testsupport::WhenModal("CDlgSlideShowSetting", [&](QWidget* w) {
        opened = true;
        Click(w, IDCANCEL);
    });
    m_frame->OnCommand(cmd::NaviSlideShow);
    EXPECT_TRUE(opened);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
}

TEST_F(OutputNaviTest, AFeatureThatIsNotThereIsGreyedInTheNavigator)
{
    // The album registration belongs to the album tree, which is not here.
    {
        CDlgNaviInput navi(*m_frame, *m_view);
        // Prepares the dialog without showing it, which is enough to read the state of its
        // buttons.
        ASSERT_TRUE(navi.OnInitDialog());
        EXPECT_FALSE(navi.Button(CDlgNaviInput::IDC_ALBUM)->isEnabled());
        EXPECT_TRUE(navi.Button(CDlgNaviInput::IDC_SCANNER)->isEnabled());
        EXPECT_TRUE(navi.Button(CDlgNaviInput::IDC_CARD)->isEnabled());
    }
    RecordedCommands albums;
    albums.Record({cmd::RegisterAlbum});
    // A new navigator, because the button states are set when the dialog is initialised. Click
    // itself requires the button to be enabled, so the run also proves it is no longer grey.
    CDlgNaviInput navi(*m_frame, *m_view);
    EXPECT_EQ(RunClicking(navi, CDlgNaviInput::IDC_ALBUM, "CDlgNaviInput"), IDOK);
    EXPECT_EQ(albums.ran, std::vector<int>{cmd::RegisterAlbum});
}

} // namespace
