// A second start of the program (this test program run again as the child) hands
// its request to the running instance: the frame made here, listening on the
// instance channel while this process holds the instance lock.
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"
#include "shell/app/orrindaapp.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/externalrequests.h"
#include "shell/mainframe/mainframe.h"
#include "shell/requests/instancelock.h"
#include "shell/requests/requestbusy.h"
#include "shell/requests/requestmessages.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The boxes the second start shows, for its report.
class ChildSink final : public IMessageSink
{
public:
    // Kept in the order of showing; the report carries the array whole, so a test can count the
    // boxes as well as read them.
    QJsonArray shown;
    // Answers IDOK at once, so a box cannot hold up a child that has nobody to press its button.
    int Show(const MessageRequest& m) override
    {
        QJsonObject o;
        o[QStringLiteral("text")] = m.text;
        o[QStringLiteral("caption")] = m.caption;
        o[QStringLiteral("type")] = int(m.type);
        shown.append(o);
        return IDOK;
    }
};

// Runs in the child process. The exit code is 0 whether or not the application started; the
// outcome travels in the one REPORT line that start() looks for.
int secondStart()
{
    // The arguments come joined by U+001F, a character the test arguments do not contain, so
    // "/Import" and "要求 1.ini" come back as two entries with the blank intact.
    const QStringList args = qEnvironmentVariable("CHILD_ARGS").split(u'\x1f');
    ChildSink sink;
    // Set before the application is made, so boxes shown during its start reach the sink. The sink
    // is declared first and therefore outlives the seams that point to it.
    ScopedSeams seams(SeamSet().set<IMessageSink>(&sink));
    COrrindaApp app(args);
    const bool started = app.InitInstance();
    QJsonObject report;
    report[QStringLiteral("started")] = started;
    report[QStringLiteral("messages")] = sink.shown;
    // Compact JSON has no line breaks, which keeps the report on a single line for the reader that
    // splits the output at each newline.
    std::printf("REPORT %s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    return 0;
}

// The name must be the one start() passes to RunChildEntryServingEvents().
const testsupport::ChildEntry g_secondStart("second-start", &secondStart);

// The defaults are failing values: a child that prints no report leaves started true, and the
// tests expect false.
struct SecondRun {
    int exitCode = -1;
    bool started = true;
    QJsonArray messages;
};

class HandOverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedBusy = g_bRequestBusy;
        // Requests are only queued, as during any operation.
        g_bRequestBusy = 1;
        m_cwd = testsupport::MakeTempDir(QStringLiteral("cwd"));
    }
    void TearDown() override { g_bRequestBusy = m_savedBusy; }

    // Runs one child to its end and returns its report. The frame that must answer the child lives
    // in this process, so events have to be served during the wait; a plain blocking wait would
    // leave the request unanswered.
    SecondRun start(const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CHILD_ARGS"), args.join(u'\x1f'));
        QByteArray output;
        SecondRun run;
        run.exitCode = testsupport::RunChildEntryServingEvents("second-start", env, &output, m_cwd);
        for (const QByteArray& line : output.split('\n')) {
            if (!line.startsWith("REPORT "))
                continue;
            // Skips the seven characters of "REPORT ", blank included, to reach the JSON.
            const QJsonObject o = QJsonDocument::fromJson(line.mid(7)).object();
            run.started = o.value(QStringLiteral("started")).toBool();
            run.messages = o.value(QStringLiteral("messages")).toArray();
        }
        return run;
    }

    quint8 m_savedBusy = 1;
    QString m_cwd;
};

// The numbers are those of the case table's queue column; a number other than 0 to 3 gives the
// command line queue.
QStringList queueOf(const CExternalRequests& requests, int which)
{
    switch (which) {
    case 0:
        return requests.m_saPX2ConvertQueue;
    case 1:
        return requests.m_saKEZImportQueue;
    case 2:
        return requests.m_saDCFImportQueue;
    case 3:
        return requests.m_saURLImportQueue;
    default:
        return requests.m_saCommandLineQueue;
    }
}

} // namespace

// With the busy flag set in SetUp() a request stays in its queue, so what arrived can be compared
// as text before anything consumes it.
TEST_F(HandOverTest, EachRequestReachesItsQueueWhole)
{
    CInstanceLock lock(requests::Name(requests::kInstanceLockName));
    // The lock has to be held before a child starts, or the child would find no running instance
    // and start itself.
    ASSERT_TRUE(lock.TryLock());
    CMainFrame frame(nullptr);
    ASSERT_TRUE(frame.Create());
    ASSERT_TRUE(frame.Requests().ListenForRequests());

    // The child sees its working directory with symbolic links resolved, so the expected absolute
    // paths are built from the resolved form too.
    const QString cwd = QDir(m_cwd).canonicalPath();
    const struct {
        QStringList args;
        int queue; // 0 converter, 1 import file, 2 card, 3 download, 4 file list
        QString text;
    } cases[] = {
        {{"/PX2.Import", "x.px2"}, 0, "/PX2.Import x.px2"},
        {{"/Import", "要求 1.ini"}, 1, "/Import \"要求 1.ini\""},
        {{"/D:/media/u/カード A"}, 2, "\"/D:/media/u/カード A\""},
        {{"/Url", "http://example.invalid/a.jpg"}, 3, "/Url http://example.invalid/a.jpg"},
        // Not a switch: a path that begins like one is a file to import.
        {{"/home/u/Import/a.jpg"}, 4, "/home/u/Import/a.jpg"},
        {{"/home/u/x/D:b.jpg", "/Url"}, 4, "/home/u/x/D:b.jpg /Url"},
        // Relative paths are made absolute; blanks and Japanese travel whole.
        {{"写真 1.jpg", "sub/日本.jpg"}, 4, "\"" + cwd + "/写真 1.jpg\" " + cwd + "/sub/日本.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(u' ')));
        frame.Requests().m_saPX2ConvertQueue.clear();
        frame.Requests().m_saKEZImportQueue.clear();
        frame.Requests().m_saDCFImportQueue.clear();
        frame.Requests().m_saURLImportQueue.clear();
        frame.Requests().m_saCommandLineQueue.clear();
        const SecondRun run = start(c.args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_FALSE(run.started);
        EXPECT_TRUE(run.messages.isEmpty());
        // Looks at all five queues, so a request that lands in a second queue as well is caught.
        for (int q = 0; q < 5; ++q) {
            const QStringList queue = queueOf(frame.Requests(), q);
            if (q == c.queue)
                EXPECT_EQ(queue, QStringList{c.text}) << q;
            else
                EXPECT_TRUE(queue.isEmpty()) << q << qPrintable(queue.join(u'|'));
        }
    }
}

TEST_F(HandOverTest, ScanningChoosesTheScannerBeforeTheScanIsAskedFor)
{
    CInstanceLock lock(requests::Name(requests::kInstanceLockName));
    ASSERT_TRUE(lock.TryLock());
    CMainFrame frame(nullptr);
    ASSERT_TRUE(frame.Create());
    ASSERT_TRUE(frame.Requests().ListenForRequests());
    // The choice is routed but not run (no scanner dialog in a test).
    frame.Settings().m_bCalendarView = 1;
    // Holds one entry for each routed SelectScanner command with the scan flag at that moment. The
    // expected {false} therefore proves two things: it was routed once, and before the flag was
    // set.
    QList<bool> hotScanWhenRouted;
    QObject::connect(&frame, &CMainFrame::commandRouted, &frame, [&](int id) {
        if (id == cmd::SelectScanner)
            hotScanWhenRouted << frame.Requests().m_bHotScanRequest;
    });
    const SecondRun run = start({QStringLiteral("/Scanning")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.started);
    // The flag may be set after the child has already ended, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.Requests().m_bHotScanRequest; }, 60000));
    EXPECT_EQ(hotScanWhenRouted, QList<bool>{false});
    EXPECT_TRUE(frame.Requests().m_saCommandLineQueue.isEmpty());
}

TEST_F(HandOverTest, ABlankStartOnlyBringsTheRunningWindowBack)
{
    CInstanceLock lock(requests::Name(requests::kInstanceLockName));
    ASSERT_TRUE(lock.TryLock());
    CMainFrame frame(nullptr);
    ASSERT_TRUE(frame.Create());
    ASSERT_TRUE(frame.Requests().ListenForRequests());
    frame.showMinimized();
    ASSERT_TRUE(frame.isMinimized());
    // An argument of two blanks carries no request, yet the running window must still be restored.
    const SecondRun run = start({QStringLiteral("  ")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.started);
    EXPECT_FALSE(frame.isMinimized());
    EXPECT_TRUE(frame.Requests().m_saCommandLineQueue.isEmpty());
    EXPECT_FALSE(frame.Requests().m_bHotScanRequest);
}

// The lock is taken but no frame listens, so the child cannot hand over its request and must tell
// the user instead.
TEST_F(HandOverTest, AHeldLockWithNobodyListeningIsAnotherUsersInstance)
{
    CInstanceLock lock(requests::Name(requests::kInstanceLockName));
    ASSERT_TRUE(lock.TryLock());
    const SecondRun run = start({QStringLiteral("a.jpg")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.started);
    ASSERT_EQ(run.messages.size(), 1);
    const QJsonObject m = run.messages.at(0).toObject();
    EXPECT_EQ(m.value(QStringLiteral("text")).toString(),
        QStringLiteral("Orrindav.2.0 は別のユーザーが使用しているため実行できません。"));
    // The type also holds the button bits; the mask leaves the icon bits to compare.
    EXPECT_EQ(m.value(QStringLiteral("type")).toInt() & MB_ICONMASK, int(MB_ICONINFORMATION));
}

TEST(InstanceLock, ALockOfAProcessThatIsGoneIsTakenOverAndALiveOneIsNot)
{
    const QString name = QStringLiteral("TestInst");
    // The lock file of a process that has ended.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    // Read while the process object still knows it: QProcess gives 0 once the process has
    // finished.
    const qint64 deadPid = gone.processId();
    // Waiting also reaps the process; until then its number would still count as in use.
    ASSERT_TRUE(gone.waitForFinished());
    {
        // This lock is only asked for its path. The block's end closes the file, so the contents
        // are written out before the next lock tries it.
        CInstanceLock probe(name);
        ASSERT_FALSE(probe.FilePath().isEmpty());
        QFile file(probe.FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Three lines: process number, program name, host name. With this machine's host name the
        // number can be checked against local processes.
        file.write(QByteArray::number(deadPid) + "\ntrue\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    CInstanceLock first(name);
    EXPECT_TRUE(first.TryLock());
    CInstanceLock second(name);
    // The holder is this very process, and a second lock object of the same name is still refused.
    EXPECT_FALSE(second.TryLock());
}

TEST(InstanceLock, AHolderInAnotherProcessBlocksUntilItIsKilledAndALetGoLockLeavesNoFile)
{
    const QString name = QStringLiteral("TestInstKilled");
    QString path;
    {
        CInstanceLock probe(name);
        path = probe.FilePath();
    }
    ASSERT_FALSE(path.isEmpty());
    // Another process holds the kernel's lock on the file, as a running
    // instance does, and is then killed with no chance to clean up.
    QProcess holder;
    // The path after the script becomes $0. Descriptor 9 keeps the lock, and exec puts sleep in
    // the shell's place, so the kill hits the process that holds the descriptor and no child is
    // left holding it.
    holder.start(QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("exec 9>\"$0\"; flock -x 9; echo locked; exec sleep 60"),
            path});
    ASSERT_TRUE(holder.waitForReadyRead(10000)) << "the other process never took the lock";
    // The word is printed after flock has returned, so reading it means the lock is held.
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));
    {
        // Destroyed before the kill: a lock that was refused must not take the holder's file away
        // with it.
        CInstanceLock blocked(name);
        EXPECT_FALSE(blocked.TryLock());
        EXPECT_FALSE(blocked.IsLocked());
    }
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(path)) << "the killed holder's file is left behind";
    {
        CInstanceLock after(name);
        EXPECT_TRUE(after.TryLock());
        EXPECT_TRUE(after.IsLocked());
        // The file names this process for a person looking at the folder.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readLine().trimmed().toLongLong(), QCoreApplication::applicationPid());
        // Another process cannot take it while this one holds it.
        QProcess other;
        // With -n flock gives up with a nonzero code instead of waiting; had it got the lock, it
        // would run "true" and end with 0.
        other.start(QStringLiteral("flock"), {QStringLiteral("-xn"), path, QStringLiteral("true")});
        ASSERT_TRUE(other.waitForFinished(10000));
        EXPECT_NE(other.exitCode(), 0);
    }
    // The lock object went out of scope above, and its release removes the file.
    EXPECT_FALSE(QFile::exists(path));
}
