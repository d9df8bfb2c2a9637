// The launcher list: its stored form, "AppReg.dat", the settings dialog driven
// through its controls, and the frame's table, bar and menu after OK.
#include "platform/settings/profile.h"
#include "platform/text/cp932.h"
#include "shell/launchers/dlgapplaunchsetting.h"
#include "shell/launchers/launchericon.h"
#include "shell/launchers/launcherlist.h"
#include "shell/mainframe/appbar.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/fakeframeview.h"
#include "shell/mainframe/launchertable.h"
#include "shell/mainframe/mainframe.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::MessageRecorder;

const QString kCaption = QStringLiteral("アプリケーションの登録");

// Empties the stored settings, so launcher slots written by one test can't be read by the next.
// The sync writes the cleared state out at once instead of leaving it pending.
void ClearProfile()
{
    ResetProfileForTests();
    Profile().clear();
    Profile().sync();
}

// Writes a tiny shell script and gives its owner the execute bit. That bit matters for the test
// that looks a bare name up on PATH, where a plain file would not count as a program.
QString MakeExecutable(const QString& dir, const QString& name)
{
    const QString path = dir + u'/' + name;
    testsupport::WriteBytes(path, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(LauncherList, AppRegDatLinesUntilTheFirstBadOne)
{
    // Differs from the line "editor,/x,4" in case, path and flags, so the case that drops that
    // line shows the match is made on the text alone, ignoring case.
    const std::vector<LauncherEntry> registered{{QStringLiteral("EDITOR"), QStringLiteral("/bin/ed"), 260}};
    // In the first case the CR after "-5" ends a line without an LF, and " 8x" gives 8 because the
    // leading blank is skipped and reading stops at the x. In the third, the line for C is well
    // formed but still missing from the result: a bad line stops the reading, it is not skipped
    // over.
    const struct {
        const char* what;
        QByteArray bytes;
        std::vector<LauncherEntry> expected;
    } cases[] = {
        {"CR LF and CR lines, atoi flags",
            cp932::encode(QStringLiteral("画像編集,gimp,260\r\nPDF,,-5\rView,/usr/bin/eog, 8x\r\n")),
            {{QStringLiteral("画像編集"), QStringLiteral("gimp"), 260},
                {QStringLiteral("PDF"), QString(), -5},
                {QStringLiteral("View"), QStringLiteral("/usr/bin/eog"), 8}}},
        {"a registered text in another case is left out", QByteArray("editor,/x,4\r\nMail,,-3\r\n"),
            {{QStringLiteral("Mail"), QString(), -3}}},
        {"a line with one comma ends the list", QByteArray("A,/a,4\r\nB only,4\r\nC,/c,4\r\n"),
            {{QStringLiteral("A"), QStringLiteral("/a"), 4}}},
        {"a last line without CR is not read", QByteArray("A,/a,4\r\nB,/b,4"),
            {{QStringLiteral("A"), QStringLiteral("/a"), 4}}},
        {"LF alone is no line end", QByteArray("A,/a,4\nB,/b,4\n"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ParseAppRegDat(c.bytes, registered), c.expected);
    }
    // A file that does not exist gives an empty list, the same as one without entries.
    EXPECT_TRUE(ReadAppRegDat(testsupport::MakeTempDir() + QStringLiteral("/none.dat"), {}).empty());
}

TEST(LauncherList, SlotsAreWrittenWholeAndReadToTheFirstEmptyText)
{
    ClearProfile();
    // The second entry has the built-in form, an empty path and negative flags, so both kinds go
    // through the round trip.
    const std::vector<LauncherEntry> entries{
        {QStringLiteral("a"), QStringLiteral("/a"), 260}, {QStringLiteral("b"), QString(), -5}};
    ASSERT_TRUE(WriteRegisteredLaunchers(entries));
    EXPECT_EQ(ReadRegisteredLaunchers(), entries);
    // Two entries fill slots 0 and 1; the writer must still fill 2 to 13 with -100 and an empty
    // text, so that a shorter list leaves nothing of a longer one behind. The default passed here
    // is 0, so reading -100 proves the value was really stored.
    for (int n = 2; n <= 13; ++n) {
        EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("DropImage%1").arg(n), 0), -100)
            << n;
        EXPECT_TRUE(
            GetProfileString(QStringLiteral("Browser"), QStringLiteral("MenuString%1").arg(n)).isEmpty());
    }
    // A slot without flags reads as 0.
    DeleteProfileEntry(QStringLiteral("Browser"), QStringLiteral("DropImage1"));
    // The slot's text is still there, so the entry stays in the list and only its flags fall back
    // from -5 to 0.
    EXPECT_EQ(ReadRegisteredLaunchers()[1].flags, 0);
}

// Fixture for driving the modal dialog: a test prepares the stored list and files, hands Run a
// function that works the controls, then checks what was stored. Message boxes raised meanwhile
// land in m_boxes.
class LaunchDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearProfile();
        m_dir = testsupport::MakeTempDir(QStringLiteral("launch"));
        // Only the path is set here; the file exists just where a test writes it.
        m_appReg = m_dir + QStringLiteral("/AppReg.dat");
        m_tool = MakeExecutable(m_dir, QStringLiteral("tool"));
        // PATH belongs to the whole process, so a test that changes it would affect later ones
        // unless TearDown put this value back.
        m_savedPath = qgetenv("PATH");
    }
    void TearDown() override { qputenv("PATH", m_savedPath); }

    // Runs the dialog; `drive` works it and ends it.
    int Run(std::function<void(CDlgAppLaunchSetting*)> drive)
    {
        CDlgAppLaunchSetting dlg;
        dlg.m_strAppRegPath = m_appReg;
        dlg.m_strOwnProgram = m_own;
        // Must be set up before DoModal, which does not return until the dialog ends. For the same
        // reason `drive` has to finish by pressing OK or Cancel. The cast relies on the class name
        // given here.
        testsupport::WhenModal(
            "CDlgAppLaunchSetting", [drive](QWidget* w) { drive(static_cast<CDlgAppLaunchSetting*>(w)); });
        return dlg.DoModal();
    }
    // Sends a real mouse click, which a disabled button ignores, so a press also depends on the
    // button being enabled.
    static void Press(CDlgAppLaunchSetting* d, int id)
    {
        QTest::mouseClick(d->GetDlgItem<QPushButton>(id), Qt::LeftButton);
    }
    // 10034 holds the entry's text and 10033 its path. Setting them from code emits textChanged
    // but not textEdited, and the dialog's buttons are expected to follow.
    static void Fill(CDlgAppLaunchSetting* d, const QString& text, const QString& path)
    {
        d->GetDlgItem<QLineEdit>(10034)->setText(text);
        d->GetDlgItem<QLineEdit>(10033)->setText(path);
    }

    // The program's own path points at nothing by default, so no entry is taken for the program
    // itself unless a test sets m_own to a real file.
    QString m_dir, m_appReg, m_tool, m_own = QStringLiteral("/nonexistent/orrinda");
    QByteArray m_savedPath;
    MessageRecorder m_boxes;
};

TEST_F(LaunchDialogTest, AddingChecksNameCountPathAndTheProgramItself)
{
    // Twelve is one below the limit of 13: the single good entry added below fills the list, and
    // the next one meets the limit.
    std::vector<LauncherEntry> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back({QStringLiteral("app%1").arg(i), m_tool, 0x104});
    ASSERT_TRUE(WriteRegisteredLaunchers(twelve));
    m_own = MakeExecutable(m_dir, QStringLiteral("orrinda"));
    // The program is reachable under a second name, so refusing it takes a comparison of the files
    // behind the paths and not of the path texts.
    ASSERT_TRUE(QFile::link(m_own, m_dir + QStringLiteral("/other-name")));
    // A bare name is looked for on PATH.
    const QString bin = testsupport::MakeTempDir(QStringLiteral("bin"));
    const QString onPath = MakeExecutable(bin, QStringLiteral("mytool"));
    // The new directory goes in front, so its mytool is found first, while the rest of the search
    // path keeps working.
    qputenv("PATH", bin.toLocal8Bit() + ":" + m_savedPath);

    const int result = Run([&](CDlgAppLaunchSetting* d) {
        EXPECT_EQ(d->GetDlgItem<QListWidget>(10042)->count(), 12);
        for (int id : {10046, 10047, 10045})
            EXPECT_FALSE(d->GetDlgItem(id)->isEnabled()) << id;
        // Each row has a single fault, so the message shows which check caught it. The last two
        // reach the program itself through a link and through a "/./" path.
        const struct {
            QString text, path, message;
        } refused[] = {
            {QString(), m_tool, QStringLiteral("文字が入力されていません。")},
            {QStringLiteral("app3"), m_tool, QStringLiteral("同名の項目が登録されています。")},
            {QStringLiteral("new"), QString(), QStringLiteral("ファイル名が入力されていません。")},
            {QStringLiteral("new"), m_dir + QStringLiteral("/missing"),
                QStringLiteral("ファイルが見つかりません。\n") + m_dir + QStringLiteral("/missing")},
            {QStringLiteral("new"), QStringLiteral("no-such-program-here"),
                QStringLiteral("ファイルが見つかりません。\nno-such-program-here")},
            {QStringLiteral("new"), m_dir + QStringLiteral("/other-name"),
                QStringLiteral("オリンダは登録できません。")},
            {QStringLiteral("new"), m_dir + QStringLiteral("/./orrinda"),
                QStringLiteral("オリンダは登録できません。")},
        };
        for (const auto& r : refused) {
            SCOPED_TRACE(r.message.toStdString());
            // Cleared for each row, so a count of 1 means this very attempt raised one box.
            m_boxes.clear();
            Fill(d, r.text, r.path);
            // Calls the handler directly, so the checks run whatever state the Add button is in.
            d->OnAdd();
            EXPECT_EQ(m_boxes.count(), 1u);
            EXPECT_EQ(m_boxes.lastText(), r.message);
            EXPECT_EQ(m_boxes.lastCaption(), kCaption);
            EXPECT_EQ(d->Registered().size(), 12u);
        }
        m_boxes.clear();
        Fill(d, QStringLiteral("My tool"), QStringLiteral("mytool"));
        EXPECT_TRUE(d->GetDlgItem(10046)->isEnabled());
        d->GetDlgItem<QRadioButton>(10036)->setChecked(true); // BMP
        d->GetDlgItem<QRadioButton>(10041)->setChecked(true); // all files at once
        Press(d, 10046);
        EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
        EXPECT_EQ(d->Registered().size(), 13u);
        // EXPECT does not leave the function on failure, and back() on an empty list is undefined,
        // hence the guard.
        if (!d->Registered().empty()) {
            // The bare name typed is stored as the full path found on PATH. The flags combine both
            // choices: 0x200 for BMP plus 8 for all files at once gives 0x208.
            EXPECT_EQ(d->Registered().back(), (LauncherEntry{QStringLiteral("My tool"), onPath, 0x208}));
        }
        // The new entry is selected in row 12, the thirteenth, which turns Add off and Update on.
        EXPECT_EQ(d->GetDlgItem<QListWidget>(10042)->currentRow(), 12);
        EXPECT_FALSE(d->GetDlgItem(10046)->isEnabled());
        EXPECT_TRUE(d->GetDlgItem(10047)->isEnabled());

        // The fourteenth is refused.
        Fill(d, QStringLiteral("one more"), m_tool);
        d->OnAdd();
        EXPECT_EQ(m_boxes.lastText(), QStringLiteral("登録可能数を超えます。\n登録をキャンセルします。"));
        EXPECT_EQ(d->Registered().size(), 13u);
        Press(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    const std::vector<LauncherEntry> stored = ReadRegisteredLaunchers();
    ASSERT_EQ(stored.size(), 13u);
    EXPECT_EQ(stored.back().path, onPath);
    // Entries occupy slots 0 to 12, so even a full list leaves slot 13 as the empty one that ends
    // the reading.
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("DropImage13"), 0), -100);
}

TEST_F(LaunchDialogTest, OfferedEntriesHideWhileRegisteredAndCancelWritesNothing)
{
    // The file offers three entries, but Mail matches the registered MAIL apart from case, so the
    // offered list starts with two.
    testsupport::WriteBytes(
        m_appReg, cp932::encode(QStringLiteral("編集,%1,260\r\nMail,,-3\r\nExtra,%1,8\r\n").arg(m_tool)));
    ASSERT_TRUE(WriteRegisteredLaunchers({{QStringLiteral("MAIL"), QString(), -3}}));
    Run([&](CDlgAppLaunchSetting* d) {
        auto* offered = d->GetDlgItem<QListWidget>(10043);
        auto* registered = d->GetDlgItem<QListWidget>(10042);
        EXPECT_EQ(offered->count(), 2);
        EXPECT_EQ(offered->item(1)->text(), QStringLiteral("Extra"));

        // A built-in entry: its groups are cleared and off; mail hides them.
        registered->setCurrentRow(0);
        EXPECT_FALSE(d->GetDlgItem(10033)->isEnabled());
        EXPECT_FALSE(d->GetDlgItem<QRadioButton>(10035)->isChecked());
        EXPECT_TRUE(d->GetDlgItem(10047)->isEnabled() && d->GetDlgItem(10045)->isEnabled());
        EXPECT_FALSE(d->GetDlgItem(10046)->isEnabled());

        // An offered entry shows its flags and goes over with 追加.
        offered->setCurrentRow(0);
        EXPECT_EQ(d->GetDlgItem<QLineEdit>(10034)->text(), QStringLiteral("編集"));
        // 260 = one start per file (4), no conversion (0x100).
        EXPECT_TRUE(d->GetDlgItem<QRadioButton>(10035)->isChecked());
        EXPECT_TRUE(d->GetDlgItem<QRadioButton>(10040)->isChecked());
        // Selecting in one list clears the selection in the other, so the fields describe one
        // entry at a time.
        EXPECT_EQ(registered->currentRow(), -1);
        Press(d, 10046);
        EXPECT_EQ(d->Registered().size(), 2u);
        EXPECT_EQ(offered->count(), 1);

        // Deleting the mail entry offers it again.
        registered->setCurrentRow(0);
        Press(d, 10045);
        EXPECT_EQ(m_boxes.lastText(), QStringLiteral("登録を削除します。\nよろしいですか？"));
        EXPECT_EQ(d->Registered().size(), 1u);
        QStringList texts;
        for (int i = 0; i < offered->count(); ++i)
            texts << offered->item(i)->text();
        // Mail returns to its place in the file's order, ahead of Extra and spelled as the file
        // has it. 編集 stays away because it is still registered.
        EXPECT_EQ(texts, (QStringList{QStringLiteral("Mail"), QStringLiteral("Extra")}));
        for (int id : {10046, 10047, 10045})
            EXPECT_FALSE(d->GetDlgItem(id)->isEnabled()) << id;

        // 参照... takes a file as an ordinary entry.
        d->m_chooseFile = [&](QWidget*) { return m_tool; };
        Press(d, 10044);
        EXPECT_EQ(d->GetDlgItem<QLineEdit>(10033)->text(), m_tool);
        Press(d, IDCANCEL);
    });
    // The addition and the deletion above changed only the dialog's own list; after Cancel the
    // stored one is as it was.
    EXPECT_EQ(
        ReadRegisteredLaunchers(), (std::vector<LauncherEntry>{{QStringLiteral("MAIL"), QString(), -3}}));
}

TEST_F(LaunchDialogTest, UpdateReplacesTheEntryInPlace)
{
    ASSERT_TRUE(WriteRegisteredLaunchers(
        {{QStringLiteral("a"), m_tool, 0x104}, {QStringLiteral("b"), m_tool, 0x102}}));
    Run([&](CDlgAppLaunchSetting* d) {
        d->GetDlgItem<QListWidget>(10042)->setCurrentRow(1);
        // The 2 in 0x102 selects button 10039.
        EXPECT_TRUE(d->GetDlgItem<QRadioButton>(10039)->isChecked());
        // The name of the other entry is refused on update just as it is on adding.
        d->GetDlgItem<QLineEdit>(10034)->setText(QStringLiteral("a"));
        Press(d, 10047);
        EXPECT_EQ(m_boxes.lastText(), QStringLiteral("同名の項目が登録されています。"));
        d->GetDlgItem<QLineEdit>(10034)->setText(QStringLiteral("b2"));
        d->GetDlgItem<QRadioButton>(10037)->setChecked(true);
        Press(d, 10047);
        Press(d, IDOK);
    });
    // The entry keeps its second position. Button 10037 replaces 0x100 with 0x400 and the 2 is
    // kept, so 0x102 becomes 0x402.
    EXPECT_EQ(ReadRegisteredLaunchers(),
        (std::vector<LauncherEntry>{
            {QStringLiteral("a"), m_tool, 0x104}, {QStringLiteral("b2"), m_tool, 0x402}}));
}

TEST(LauncherFrame, TableBarAndMenuFollowTheDialog)
{
    ClearProfile();
    const QString dir = testsupport::MakeTempDir(QStringLiteral("frame"));
    const QString tool = MakeExecutable(dir, QStringLiteral("tool"));
    // Stored before the frame is made, so the frame's first table already holds the entry.
    ASSERT_TRUE(WriteRegisteredLaunchers({{QStringLiteral("Tool"), tool, 0x104}}));
    FakeFrameView* view = nullptr;
    CMainFrame frame([&](CMainFrame&) {
        auto v = std::make_unique<FakeFrameView>();
        // The frame takes ownership of the view; this plain pointer is good only as long as the
        // frame lives.
        view = v.get();
        return v;
    });
    ASSERT_TRUE(frame.Create());
    frame.show();
    // Row 0 is the settings command, so one registered launcher makes two rows.
    EXPECT_EQ(frame.Launchers().m_nAppCount, 2);
    EXPECT_EQ(frame.Launchers().m_launcherNames[0], QStringLiteral("起動アプリケーションの設定"));
    EXPECT_EQ(frame.GetAppBar()->ButtonCount(), 2);

    MessageRecorder boxes;
    // Arranged before the command is sent, since the command does not return until the dialog is
    // closed.
    testsupport::WhenModal("CDlgAppLaunchSetting", [&](QWidget* w) {
        auto* d = static_cast<CDlgAppLaunchSetting*>(w);
        for (int i = 0; i < 10; ++i) {
            d->GetDlgItem<QLineEdit>(10034)->setText(QStringLiteral("T%1").arg(i));
            d->GetDlgItem<QLineEdit>(10033)->setText(tool);
            d->OnAdd();
        }
        QTest::mouseClick(d->GetDlgItem<QPushButton>(IDOK), Qt::LeftButton);
    });
    frame.OnCommand(cmd::LauncherSettings);
    EXPECT_EQ(boxes.count(), 0u) << qPrintable(boxes.lastText());
    // Settings row, Tool and T0 to T9: 1 + 1 + 10 = 12, with no restart of the frame.
    EXPECT_EQ(frame.Launchers().m_nAppCount, 12);
    EXPECT_EQ(frame.GetAppBar()->ButtonCount(), 12);
    QMenu* tools = nullptr;
    for (QAction* a : frame.menuBar()->actions())
        if (a->text().startsWith(QStringLiteral("ツール")))
            tools = a->menu();
    ASSERT_NE(tools, nullptr);
    QStringList launchers;
    for (QAction* a : tools->actions()) {
        const int id = a->data().toInt();
        // The comparison is strict because LauncherFirst itself is the settings row, leaving 11 of
        // the 12 rows.
        if (id > cmd::LauncherFirst && id <= cmd::LauncherLast)
            launchers << a->text();
    }
    ASSERT_EQ(launchers.size(), 11);
    EXPECT_EQ(launchers[0], QStringLiteral("Tool(&1)"));
    // Access keys run from 1 to 9 and then 0, so the tenth entry gets 0. Tool is at index 0 and T0
    // at 1, which puts T8 at index 9.
    EXPECT_EQ(launchers[9], QStringLiteral("T8(&0)"));
    // A bar button hands the items to its row.
    frame.OnCommand(cmd::AppBarFirst + 3);
    // The view is given the table row, not a command id; row 3 is T1 here, after the settings row,
    // Tool and T0.
    EXPECT_EQ(view->sentToApplication, (std::vector<int>{3}));
}

// The built-in destinations on the application bar show what they do: a
// printer for printing, an envelope for mail, a PDF page for the PDF file. The
// style's own standard pictures are another command's (a floppy disk, a tick)
// and must not stand in for them.
TEST(LauncherFrame, BuiltInDestinationsShowThePictureOfTheirCommand)
{
    const struct {
        int flags;
        const char* theme;
        QStyle::StandardPixmap other;
    } cases[] = {
        {-1, "document-print", QStyle::SP_DialogSaveButton},
        {-3, "mail-send", QStyle::SP_DialogYesButton},
        {-5, "application-pdf", QStyle::SP_FileDialogContentsView},
        {0, "configure", QStyle::SP_FileDialogDetailedView},
    };
    const QSize size(32, 32);
    for (const auto& c : cases) {
        QString path;
        const QIcon icon = LauncherIcon(c.flags, &path);
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(c.theme));
        // Without the picture in the theme there would be nothing to compare with, so the test
        // stops here instead of judging an empty image.
        ASSERT_FALSE(themed.isNull()) << c.theme << " is not in the installed icon theme";
        // Images of different formats never compare equal, so both sides are converted to the same
        // one first.
        const QImage shown = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown, themed.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32)) << c.flags;
        const QImage wrong
            = QApplication::style()->standardIcon(c.other).pixmap(size).toImage().convertToFormat(
                QImage::Format_ARGB32);
        EXPECT_NE(shown, wrong) << c.flags;
    }
    // No two destinations share a picture.
    QString path;
    EXPECT_NE(LauncherIcon(-1, &path).pixmap(size).toImage(), LauncherIcon(-3, &path).pixmap(size).toImage());
}

} // namespace
