// The start-up runs in a child process of its own (it sets the process's time
// zone, folders and settings), with private settings, data and machine-settings
// folders; the child reports what it saw as one JSON line.
#include "platform/seams/seams.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "shell/app/aboutdlg.h"
#include "shell/app/camwardenshortcut.h"
#include "shell/app/commandevent.h"
#include "shell/app/orrindaapp.h"
#include "shell/app/startarguments.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Counts the update-check commands that reach any window.
class CommandCounter : public QObject
{
public:
    // Starts at zero in each child process, since the counter is a local of startupChild, so a
    // report tells of one start alone.
    int updateChecks = 0;
    // Installed on the application object, this sees events for every receiver in the main thread
    // before the receiver does. Returning false lets the event go on, so counting a command does
    // not stop it from being carried out.
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The type must be compared before the cast: static_cast checks nothing, and CommandId()
        // may be called only on an event that really is a CCommandEvent.
        if (e->type() == CCommandEvent::EventType()
            && static_cast<CCommandEvent*>(e)->CommandId() == ID_FIRST_UPDATE_CHECK)
            ++updateChecks;
        return false;
    }
};

// Body of the child process. Its input comes in through CHILD_SYSCONF and CHILD_ARGS, its findings
// go out as the REPORT line, and the result of ExitInstance() becomes the exit code that the tests
// compare with 0.
int startupChild()
{
    // The machine-wide settings of this run, before anything reads settings.
    QSettings::setPath(
        QSettings::NativeFormat, QSettings::SystemScope, qEnvironmentVariable("CHILD_SYSCONF"));
    // The unit separator keeps blanks inside an argument intact, so "   " arrives as one argument
    // of three blanks. SkipEmptyParts turns an empty variable into an empty list instead of a list
    // with one empty argument; an argument that is itself empty therefore cannot be passed this
    // way.
    const QStringList args = qEnvironmentVariable("CHILD_ARGS").split(u'\x1f', Qt::SkipEmptyParts);
    CommandCounter counter;
    // In place before InitInstance() runs, so that a command sent during the start is counted as
    // well as one delivered in the event rounds below.
    qApp->installEventFilter(&counter);
    COrrindaApp app(args);
    // Lent to the lower layers as the program itself does.
    struct AppWindow final : IMainWindow {
        // Null until the line after the declaration fills it in. Widget() dereferences it
        // unchecked, so it has to be set before the seam is registered.
        const COrrindaApp* app = nullptr;
        QWidget* Widget() override { return app->MainWnd(); }
    } window;
    window.app = &app;
    // The seam is given the address of a local, which stays valid through InitInstance(), the
    // event rounds and ExitInstance(). Registering comes first so that code run by InitInstance()
    // can already ask for the main window.
    RegisterSeams(SeamSet().set<IMainWindow>(&window));
    const bool started = app.InitInstance();
    // What the start left in the import folder, before the requests are served
    // (a request that cannot be served empties it then).
    const bool importKept = QFile::exists(g_UserDataDir + QStringLiteral("import/sub/left.jpg"));
    // processEvents() handles what is pending and returns without waiting. Several rounds let work
    // that was queued by an earlier round run too, before the windows and the counter are looked
    // at.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    bool windowShown = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        windowShown |= w->isVisible();
    QJsonObject report;
    report[QStringLiteral("started")] = started;
    report[QStringLiteral("importKept")] = importKept;
    report[QStringLiteral("window")] = windowShown;
    report[QStringLiteral("updateChecks")] = counter.updateChecks;
    // A start that ends early may leave no main window; the check turns that into false here and
    // into an empty title below.
    report[QStringLiteral("maximized")] = app.MainWnd() && app.MainWnd()->isMaximized();
    report[QStringLiteral("title")] = app.MainWnd() ? app.MainWnd()->windowTitle() : QString();
    // The prefix lets start() pick this line out of whatever else the process prints, and the
    // compact form keeps the JSON on one line, which the line-by-line search there depends on.
    std::printf("REPORT %s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    return app.ExitInstance();
}

// The name has to match the one start() hands to RunChildEntry. Being a namespace-scope object, it
// is set up with the program's other globals.
const testsupport::ChildEntry g_startupChild("startup", &startupChild);

struct ChildRun {
    // The value -1 stands until start() stores the child's result, so an unfilled ChildRun does
    // not look like a success.
    int exitCode = -1;
    // Stays an empty object if no REPORT line came. A missing key then reads as false, 0 or an
    // empty string.
    QJsonObject report;
};

class StartupTest : public ::testing::Test
{
protected:
    // Only the paths below the temporary root are put together here. Leaving the machine-settings
    // folder unmade matters: the update-check test later asserts that a start did not create its
    // vendor folder.
    void SetUp() override
    {
        m_root = testsupport::MakeTempDir(QStringLiteral("startup"));
        // Follows from the XDG_DATA_HOME that start() sets. It has no slash at the end, so the
        // tests add one, whereas the child appends "import/..." directly to g_UserDataDir.
        m_userData = m_root + QStringLiteral("/data/Tavrenco/Orrinda2");
        m_sysconf = m_root + QStringLiteral("/sysconf");
    }

    // Runs one start in a new process. The folders belong to the test, not to the call, so a
    // second start within a test finds the settings and files the first one left; several tests
    // build on this.
    ChildRun start(const QStringList& args) const
    {
        // Starting from the current environment keeps what the child needs to run at all, such as
        // library paths and the Qt platform choice; the entries below then replace just the
        // folders.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_root + QStringLiteral("/data"));
        env.insert(QStringLiteral("CHILD_SYSCONF"), m_sysconf);
        env.insert(QStringLiteral("CHILD_ARGS"), args.join(u'\x1f'));
        QByteArray output;
        ChildRun run;
        run.exitCode = testsupport::RunChildEntry("startup", env, &output);
        // Other output is skipped. The 7 is the length of "REPORT " with its blank, so the parser
        // gets the text from the opening brace on. If there were several such lines, the last
        // would win.
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith("REPORT "))
                run.report = QJsonDocument::fromJson(line.mid(7)).object();
        return run;
    }

    // Reads the settings file that the child wrote under XDG_CONFIG_HOME. The part of the key
    // before the slash is the section in the file, and a missing key gives an empty string, which
    // the tests use to show that nothing was recorded.
    QString profileValue(const QString& key) const
    {
        QSettings s(m_root + QStringLiteral("/config/Tavrenco/Orrindav.2.0.conf"), QSettings::IniFormat);
        return s.value(key).toString();
    }

    QString m_root;
    QString m_userData;
    // Not constant during a test: the update-check test points it at an unusable place and back
    // again, and start() passes on the value it holds at the time of the call.
    QString m_sysconf;
};

TEST_F(StartupTest, ImportFolderSurvivesOnlyTheRequestsThatFillIt)
{
    // "kept" is whether a file left in the import folder is still there right after
    // InitInstance(). The first argument decides: "/Import" then "x" keeps it, while "/tmp/x.jpg"
    // then "/Import" does not.
    const struct {
        QStringList args;
        bool kept;
    } cases[] = {
        {{QStringLiteral("/Import"), QStringLiteral("x")}, true},
        {{QStringLiteral("/D:E:\\")}, true},
        {{QStringLiteral("/Url"), QStringLiteral("http://example.invalid/a.jpg")}, true},
        {{QStringLiteral("/Scanning")}, false},
        {{QStringLiteral("/PX2.Import"), QStringLiteral("y")}, false},
        {{}, false},
        // A path that merely begins like a switch is a file to import.
        {{QStringLiteral("/Import/a.jpg")}, false},
        {{QStringLiteral("/tmp/x.jpg"), QStringLiteral("/Import")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(u' ')));
        // The folders are filled again for each case, because the start of the case before has
        // emptied at least some of them. Without this a later "kept" case would find nothing to
        // keep.
        for (const char* folder : {"import/sub", "tmp", "scanout"}) {
            QDir().mkpath(m_userData + u'/' + QLatin1String(folder));
            ASSERT_TRUE(testsupport::WriteBytes(
                m_userData + u'/' + QLatin1String(folder) + QStringLiteral("/left.jpg"), "x"));
        }
        const ChildRun run = start(c.args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.report.value(QStringLiteral("started")).toBool());
        EXPECT_EQ(run.report.value(QStringLiteral("importKept")).toBool(), c.kept);
        // Emptying must spare the folder itself: it has to exist after the start in both kinds of
        // case, while the leftovers in tmp and scanout go regardless of the request.
        EXPECT_TRUE(QDir(m_userData + QStringLiteral("/import")).exists());
        EXPECT_FALSE(QFile::exists(m_userData + QStringLiteral("/tmp/left.jpg")));
        EXPECT_FALSE(QFile::exists(m_userData + QStringLiteral("/scanout/left.jpg")));
        EXPECT_TRUE(QDir(m_userData + QStringLiteral("/LocalDB")).exists());
        EXPECT_TRUE(QDir(m_userData + QStringLiteral("/RemovableDB")).exists());
    }
}

TEST_F(StartupTest, CompanionProgramsFindTheImportFolderAndTheProgram)
{
    const ChildRun run = start({});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.report.value(QStringLiteral("window")).toBool());
    EXPECT_EQ(run.report.value(QStringLiteral("title")).toString(), QStringLiteral("Orrindav.2.0"));
    EXPECT_EQ(profileValue(QStringLiteral("AppPath/ImportFolder")), m_userData + QStringLiteral("/import"));
    // The child is this same test binary, so the path of the parent process is also the one the
    // child should have recorded for itself.
    EXPECT_EQ(profileValue(QStringLiteral("AppPath/Importer")), QCoreApplication::applicationFilePath());
    EXPECT_EQ(profileValue(QStringLiteral("AppPath/ImporterCmdLine")), QStringLiteral("/Import %s"));
}

TEST_F(StartupTest, TheWindowComesBackMaximizedWhenItClosedSo)
{
    // With a fresh profile the window is not maximized, which makes sure that the second start
    // below owes its result to the stored value.
    EXPECT_FALSE(start({}).report.value(QStringLiteral("maximized")).toBool());
    QSettings profile(m_root + QStringLiteral("/config/Tavrenco/Orrindav.2.0.conf"), QSettings::IniFormat);
    profile.setValue(QStringLiteral("Browser/MainFrameMaximized"), 1);
    // The object is still alive when the next child starts, so its destructor cannot be relied on
    // to write the value; sync() puts it into the file in time.
    profile.sync();
    EXPECT_TRUE(start({}).report.value(QStringLiteral("maximized")).toBool());
}

TEST_F(StartupTest, RegistrationSwitchesWriteOrRemoveTheDesktopEntryWithoutAWindow)
{
    const QString entry = m_root + QStringLiteral("/data/applications/orrinda.desktop");
    for (const QString& sw : {QStringLiteral("-regserver"), QStringLiteral("/RegServer")}) {
        // The second spelling must write the entry by itself; a file left from the first pass
        // would hide a switch that did nothing. The pair covers both lead characters and different
        // letter case.
        QFile::remove(entry);
        const ChildRun run = start({sw});
        EXPECT_EQ(run.exitCode, 0) << qPrintable(sw);
        // InitInstance() returning false is not a failure here: the exit code is still 0, and
        // false just means that the program has no window to go on with.
        EXPECT_FALSE(run.report.value(QStringLiteral("started")).toBool());
        EXPECT_FALSE(run.report.value(QStringLiteral("window")).toBool());
        const QByteArray text = testsupport::ReadBytes(entry);
        EXPECT_TRUE(text.contains("Type=Application")) << text.constData();
        // The path is compared in the file system's encoding, as the entry is read as raw bytes.
        // %F is the desktop entry placeholder for a list of files.
        EXPECT_TRUE(
            text.contains("Exec=" + QFile::encodeName(QCoreApplication::applicationFilePath()) + " %F"))
            << text.constData();
        // Nothing else of a start happened: no work folders.
        EXPECT_FALSE(QDir(m_userData + QStringLiteral("/import")).exists());
    }

    // The last pass of the loop left an entry behind, so its absence afterwards is the work of
    // this switch.
    ChildRun run = start({QStringLiteral("-UNREGSERVER")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.report.value(QStringLiteral("window")).toBool());
    EXPECT_FALSE(QFile::exists(entry));

    // Only the first argument is a switch; a file named like one is a file.
    for (const QStringList& args : {QStringList{QStringLiteral("/x/RegServer.jpg")},
             QStringList{QStringLiteral("a.jpg"), QStringLiteral("-RegServer")}}) {
        // The entry is gone at this point, so a wrongly recognised switch would show twice: by a
        // new entry and by the missing window.
        run = start(args);
        EXPECT_TRUE(run.report.value(QStringLiteral("window")).toBool()) << qPrintable(args.join(u' '));
        EXPECT_FALSE(QFile::exists(entry));
    }
}

// The program itself, as the desktop's installer runs it.
TEST_F(StartupTest, TheProgramRegistersItselfAndEnds)
{
    // Found relative to the test binary, so the build has to keep the program in a src folder
    // beside the one that holds the tests.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/orrinda");
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QStringLiteral("/config"));
    p.setProcessEnvironment(env);
    p.start(program, {QStringLiteral("-regserver")});
    // Waits up to 60 seconds. The exit status is checked before the code because QProcess gives a
    // meaningful exit code only after a normal exit.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QByteArray text
        = testsupport::ReadBytes(m_root + QStringLiteral("/data/applications/orrinda.desktop"));
    // The path above contains "/../", while the program records its resolved location;
    // canonicalFilePath() removes the detour so that the two can be equal.
    EXPECT_TRUE(text.contains("Exec=" + QFile::encodeName(QFileInfo(program).canonicalFilePath()) + " %F"))
        << text.constData();
}

TEST_F(StartupTest, EmbeddingAndAutomationEndAtOnce)
{
    for (const QString& sw : {QStringLiteral("-Embedding"), QStringLiteral("/Automation")}) {
        const ChildRun run = start({sw});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_FALSE(run.report.value(QStringLiteral("started")).toBool());
        EXPECT_FALSE(run.report.value(QStringLiteral("window")).toBool());
    }
    // One check after both switches is enough, as the folder would remain if either start had made
    // it.
    EXPECT_FALSE(QDir(m_userData + QStringLiteral("/import")).exists());
}

// The steps depend on their order, since they share one profile: starts that must not ask come
// first and must leave the mark unset, so that the plain start after them still yields 1.
TEST_F(StartupTest, FirstUpdateCheckOnceForAPlainStartByAUserWhoMayUpdate)
{
    // The machine settings cannot be written: a plain file stands where their
    // folder would be.
    ASSERT_TRUE(testsupport::WriteBytes(m_root + QStringLiteral("/blocked"), "x"));
    const QString writable = m_sysconf;
    // No folder can be made below a plain file, whoever runs the test. Taking away permissions
    // would not hold back a superuser.
    m_sysconf = m_root + QStringLiteral("/blocked/etc");
    EXPECT_EQ(start({}).report.value(QStringLiteral("updateChecks")).toInt(), 0);
    // The unset mark shows that a start without the right to update does not use up the check; it
    // can still happen once the settings become writable.
    EXPECT_EQ(profileValue(QStringLiteral("Browser/FirstRunUpdateCheck")), QString());

    m_sysconf = writable;
    EXPECT_EQ(start({QStringLiteral("a.jpg")}).report.value(QStringLiteral("updateChecks")).toInt(), 0);
    EXPECT_EQ(start({QStringLiteral("/Scanning")}).report.value(QStringLiteral("updateChecks")).toInt(), 0);
    // Blanks only count as no request.
    EXPECT_EQ(start({QStringLiteral("   ")}).report.value(QStringLiteral("updateChecks")).toInt(), 1);
    // The start with the blank argument has set the mark, which is why the next plain start counts
    // 0.
    EXPECT_EQ(profileValue(QStringLiteral("Browser/FirstRunUpdateCheck")), QStringLiteral("1"));
    EXPECT_EQ(start({}).report.value(QStringLiteral("updateChecks")).toInt(), 0);
    // The question is asked without writing: the machine settings are left as
    // they were, neither a test value nor their folder made.
    QSettings machine(m_sysconf + QStringLiteral("/Tavrenco/Velmora.conf"), QSettings::IniFormat);
    EXPECT_FALSE(machine.contains(QStringLiteral("2.0/UserCheck")));
    EXPECT_FALSE(QFileInfo::exists(m_sysconf + QStringLiteral("/Tavrenco")));

    // Machine settings that are there already and may be replaced count as
    // writable, and stay as they were.
    ASSERT_TRUE(QDir().mkpath(m_sysconf + QStringLiteral("/Tavrenco")));
    ASSERT_TRUE(
        testsupport::WriteBytes(m_sysconf + QStringLiteral("/Tavrenco/Velmora.conf"), "[2.0]\nKept=1\n"));
    {
        // The block ends the object's life before the next start, and its destructor writes the
        // value to the file. Setting the mark back to 0 makes the check due again.
        QSettings profile(
            m_root + QStringLiteral("/config/Tavrenco/Orrindav.2.0.conf"), QSettings::IniFormat);
        profile.setValue(QStringLiteral("Browser/FirstRunUpdateCheck"), 0);
    }
    EXPECT_EQ(start({}).report.value(QStringLiteral("updateChecks")).toInt(), 1);
    // Comparing the bytes also catches a rewrite that keeps the values but changes the layout of
    // the file.
    EXPECT_EQ(testsupport::ReadBytes(m_sysconf + QStringLiteral("/Tavrenco/Velmora.conf")),
        QByteArray("[2.0]\nKept=1\n"));
}

TEST(StartArguments, SwitchesCountOnlyAsTheFirstArgument)
{
    // The three results are independent: "-regserver" gives FileList as its request and Register
    // as its registration, so a caller has to look at the registration and embedding results
    // before treating the arguments as files. Letter case matters for requests ("/import" is a
    // file list) but not for the other switches.
    const struct {
        QStringList args;
        StartRequest request;
        RegistrationSwitch registration;
        bool embedding;
    } cases[] = {
        {{}, StartRequest::None, RegistrationSwitch::None, false},
        {{QStringLiteral("  ")}, StartRequest::None, RegistrationSwitch::None, false},
        {{QStringLiteral("/Scanning")}, StartRequest::Scanning, RegistrationSwitch::None, false},
        {{QStringLiteral("/PX2.Import"), QStringLiteral("f")}, StartRequest::PX2Import,
            RegistrationSwitch::None, false},
        {{QStringLiteral("/Import"), QStringLiteral("f")}, StartRequest::Import, RegistrationSwitch::None,
            false},
        {{QStringLiteral("/D:F:\\")}, StartRequest::CardImport, RegistrationSwitch::None, false},
        {{QStringLiteral("/Url"), QStringLiteral("u")}, StartRequest::UrlImport, RegistrationSwitch::None,
            false},
        {{QStringLiteral("/import")}, StartRequest::FileList, RegistrationSwitch::None, false},
        {{QStringLiteral("/home/a/Import.jpg")}, StartRequest::FileList, RegistrationSwitch::None, false},
        {{QStringLiteral("-regserver")}, StartRequest::FileList, RegistrationSwitch::Register, false},
        {{QStringLiteral("/UnRegServer")}, StartRequest::FileList, RegistrationSwitch::Unregister, false},
        {{QStringLiteral("/x/RegServer.jpg")}, StartRequest::FileList, RegistrationSwitch::None, false},
        {{QStringLiteral("-embedding")}, StartRequest::FileList, RegistrationSwitch::None, true},
        {{QStringLiteral("/Automation")}, StartRequest::FileList, RegistrationSwitch::None, true},
    };
    for (const auto& c : cases) {
        // The parser is called directly in this process; no child or folders are needed.
        const StartArguments a = ParseStartArguments(c.args);
        EXPECT_EQ(a.request, c.request) << qPrintable(c.args.join(u' '));
        EXPECT_EQ(a.registration, c.registration) << qPrintable(c.args.join(u' '));
        EXPECT_EQ(a.embedding, c.embedding) << qPrintable(c.args.join(u' '));
    }
}

TEST(AboutBox, ShowsTheProductAndItsBuild)
{
    CAboutDlg dlg;
    QString shown;
    // Has to be set up before DoModal(), which does not return until the dialog closes; the
    // callback reads the label and then closes the dialog from inside that call.
    testsupport::WhenModal("CAboutDlg", [&](QWidget* w) {
        auto* about = static_cast<CAboutDlg*>(w);
        shown = about->GetDlgItem<QLabel>(1457)->text();
        // Return ends the dialog with IDOK, which is checked below. Without a key press the modal
        // loop would go on.
        QTest::keyClick(about, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, QStringLiteral("Orrinda (2.0.0)"));
}

class CamwardenShortcutTest : public ::testing::Test
{
protected:
    // These tests run in the test process itself and use its user folders, not a temporary root,
    // so they clean up both before and after: a test that was cut short must not affect the next.
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    void clear()
    {
        QFile::remove(CamwardenShortcutPath());
        // The settings object is made just to learn the file's name. Nothing is set on it, so it
        // writes nothing back, and removing a file that is not there does no harm.
        QFile::remove(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrenco"),
            QStringLiteral("Camwarden"))
                          .fileName());
    }
    static void registerTool(const QString& fullPath)
    {
        RegistryWrite(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Tavrenco\\Camwarden\\CamwardenInfo"),
            QStringLiteral("FullPath"), fullPath);
        RegistryWrite(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Tavrenco\\Camwarden\\CamwardenInfo"),
            QStringLiteral("Version"), 2100);
    }
    // The string starts out empty and the result of the call is not looked at, so a target that
    // could not be read shows as a mismatch in the comparison.
    static QString target()
    {
        QString t;
        GetShortcutTarget(CamwardenShortcutPath(), &t);
        return t;
    }
};

// Walks through three states in order: entry without tool, entry with tool, tool without entry.
// Only the second returns true, the one in which the entry is rewritten.
TEST_F(CamwardenShortcutTest, AStaleEntryIsReplacedAndAMissingOneStaysMissing)
{
    const QString path = CamwardenShortcutPath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/autostart/カムワーデン.desktop")));

    // The tool is not installed: an entry is left as it is.
    ASSERT_TRUE(CreateShortcut(path, QStringLiteral("/old/camwarden"), QString(), QString(), QString(), 5));
    EXPECT_FALSE(CheckCamwardenShortcut());
    EXPECT_EQ(target(), QStringLiteral("/old/camwarden"));

    registerTool(QStringLiteral("/opt/tavrenco/camwarden"));
    EXPECT_TRUE(CheckCamwardenShortcut());
    EXPECT_EQ(target(), QStringLiteral("/opt/tavrenco/camwarden"));
    // Nothing but the entry in the folder: the replacement left no temporary file.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // The user removed the entry: it is not brought back.
    QFile::remove(path);
    // The tool is still registered here, so it is the missing entry alone that makes the result
    // false.
    EXPECT_FALSE(CheckCamwardenShortcut());
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
