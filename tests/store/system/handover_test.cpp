// Handing a command line from a second process to the running one through a
// numbered block: the text arrives whole and byte for byte, an occupied number
// is skipped, the block is gone afterwards, a missing block reads as "nothing",
// and many senders at once each have their request served exactly once.
#include "platform/ipc/localchannel.h"
#include "store/system/handover.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const QString kMessage = QStringLiteral("ORRINDCFMESSAGE");

bool BlockExists(qint64 n)
{
    return QFileInfo::exists(SharedFilePath(n));
}

// A block made by someone else under number n, holding the bytes.
void HoldBlock(qint64 n, const QByteArray& bytes)
{
    QFile holder(SharedFilePath(n));
    ASSERT_TRUE(holder.open(QIODevice::NewOnly | QIODevice::WriteOnly));
    ASSERT_EQ(holder.write(bytes), bytes.size());
}

// Blocks made by the tests themselves go before and after each test.
void RemoveAllBlocks()
{
    for (qint64 n = 0; n <= 9999; ++n)
        if (BlockExists(n))
            if (!QFile::remove(SharedFilePath(n)))
                QDir().rmdir(SharedFilePath(n));
}

QByteArray BlockBytes(qint64 n)
{
    QFile block(SharedFilePath(n));
    return block.open(QIODevice::ReadOnly) ? block.readAll() : QByteArray();
}

// When this test program runs as the second instance, it hands the command line
// from the environment to the channel named there and prints the result; the
// process ends before any test runs.
class SecondInstanceRole : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (qgetenv("ORRINDA_HANDOVER_ROLE") != "send")
            return;
        // The running instance's runtime folder, not this run's private one.
        qputenv("XDG_RUNTIME_DIR", qgetenv("ORRINDA_HANDOVER_RUNTIME"));
        ipc::LocalChannelClient target(qEnvironmentVariable("ORRINDA_HANDOVER_CHANNEL"), -1);
        const QString text = qEnvironmentVariable("ORRINDA_HANDOVER_TEXT");
        const int count = qMax(1, qEnvironmentVariableIntValue("ORRINDA_HANDOVER_COUNT"));
        // One request, or a run of numbered ones; the result is how many failed.
        int result = 0;
        for (int j = 0; j < count; ++j) {
            const QString line = count == 1 ? text : text + QStringLiteral(" #%1").arg(j);
            result += SendCommandLineToInstance(target, kMessage, line);
        }
        std::printf("RESULT %d\n", result);
        std::fflush(stdout);
        QDir(testsupport::TestRoot()).removeRecursively();
        std::_Exit(0);
    }
};
const auto* const g_secondInstanceRole = ::testing::AddGlobalTestEnvironment(new SecondInstanceRole);

// What the running instance saw while it handled one message.
struct Received {
    QString message;
    qint64 number = -1;
    qint64 lParam = -1;
    QString text;
    QByteArray block; // the block's bytes, all of them
};

// Starts the second instance with the command line and serves the channel until
// it has ended; its printed result line is returned.
QByteArray RunSecondInstance(const QString& channel, const QString& commandLine)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORRINDA_HANDOVER_ROLE"), QStringLiteral("send"));
    env.insert(QStringLiteral("ORRINDA_HANDOVER_RUNTIME"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("ORRINDA_HANDOVER_CHANNEL"), channel);
    env.insert(QStringLiteral("ORRINDA_HANDOVER_TEXT"), commandLine);
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QCoreApplication::applicationFilePath(), {});
    if (!second.waitForStarted(30000))
        return "NOT STARTED";
    QDeadlineTimer deadline(60000);
    while (second.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        second.waitForFinished(5);
    }
    if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished(5000);
        return "HUNG";
    }
    const QByteArray out = second.readAllStandardOutput();
    const qsizetype at = out.indexOf("RESULT ");
    return at < 0 ? out : out.mid(at, out.indexOf('\n', at) + 1 - at);
}

class Handover : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RemoveAllBlocks();
        ASSERT_TRUE(m_server.Listen(QStringLiteral("orrinda-handover")));
    }
    void TearDown() override { RemoveAllBlocks(); }

    std::vector<Received> m_received;
    ipc::LocalChannelServer m_server{[this](const QString& message, qint64 wParam, qint64 lParam) {
        Received r;
        r.message = message;
        r.number = wParam;
        r.lParam = lParam;
        r.text = ReadSharedFileString(wParam);
        r.block = BlockBytes(wParam);
        m_received.push_back(r);
        return qint64(1);
    }};
};

} // namespace

TEST_F(Handover, CommandLineOfASecondProcessArrivesWholeAndItsBlockIsGoneAfterwards)
{
    const QString texts[] = {
        QStringLiteral("/D:/media/カード/ 写真"),
        QString(),
        QStringLiteral("\"/home/ユーザー/ピクチャ/①髙橋ｶﾅ.jpg\" \"/tmp/a b.png\""),
        // Characters no code page of the old blocks holds.
        QStringLiteral("/home/user/café.png"),
        QStringLiteral("\"/tmp/Ελλάδα/📷 øre.jpg\" /tmp/naïve-Ж.png"),
    };
    for (const QString& text : texts) {
        m_received.clear();
        EXPECT_EQ(RunSecondInstance(QStringLiteral("orrinda-handover"), text), QByteArray("RESULT 0\n"))
            << qPrintable(text);
        ASSERT_EQ(m_received.size(), 1u) << qPrintable(text);
        const Received& r = m_received.front();
        EXPECT_EQ(r.message, kMessage);
        EXPECT_EQ(r.number, 0);
        EXPECT_EQ(r.lParam, 0);
        EXPECT_EQ(r.text, text);
        // Exactly the text's bytes and one zero: an empty line is a block of one byte.
        EXPECT_EQ(r.block, text.toUtf8() + QByteArray(1, '\0')) << qPrintable(text);

        EXPECT_FALSE(BlockExists(r.number));
        EXPECT_EQ(ReadSharedFileString(r.number), QString(QChar(0x01)));
    }
}

TEST_F(Handover, ANumberHeldByAnotherHolderIsSkipped)
{
    HoldBlock(0, QByteArray("own", 4));

    EXPECT_EQ(RunSecondInstance(QStringLiteral("orrinda-handover"), QStringLiteral("/Url")),
        QByteArray("RESULT 0\n"));
    ASSERT_EQ(m_received.size(), 1u);
    EXPECT_EQ(m_received.front().number, 1);
    EXPECT_EQ(m_received.front().text, QStringLiteral("/Url"));
    // The holder's block is untouched.
    EXPECT_EQ(ReadSharedFileString(0), QStringLiteral("own"));
}

TEST_F(Handover, WithNoRunningInstanceTheSendFailsAndLeavesNoBlock)
{
    ipc::LocalChannelClient nobody(QStringLiteral("orrinda-nobody-here"));
    EXPECT_EQ(SendCommandLineToInstance(nobody, kMessage, QStringLiteral("/Import")), 1);
    EXPECT_FALSE(BlockExists(0));
    EXPECT_TRUE(m_received.empty());
}

TEST(HandoverRead, AMissingBlockReadsAsNothingAndABlockIsReadOnlyToItsFirstZeroOrEnd)
{
    RemoveAllBlocks();
    const QString nothing(QChar(0x01));
    for (const qint64 n : {qint64(0), qint64(9999), qint64(-1), qint64(10000), qint64(1) << 32})
        EXPECT_EQ(ReadSharedFileString(n), nothing) << n;

    const struct {
        QByteArray content;
        QString text;
    } cases[] = {
        {QByteArray("/Import\0/Url", 12), QStringLiteral("/Import")}, {QByteArray("\0", 1), QString()},
        {QStringLiteral("写真 café").toUtf8(), QStringLiteral("写真 café")}, // no zero at all
    };
    for (const auto& c : cases) {
        const int n = 9999;
        QFile::remove(SharedFilePath(n));
        HoldBlock(n, c.content);
        EXPECT_EQ(ReadSharedFileString(n), c.text);
    }
    QFile::remove(SharedFilePath(9999));
    // Something else under a block's name is no block: a folder, a link.
    ASSERT_TRUE(QDir().mkdir(SharedFilePath(5)));
    EXPECT_EQ(ReadSharedFileString(5), nothing);
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/hostname"), SharedFilePath(6)));
    EXPECT_EQ(ReadSharedFileString(6), nothing);
    QDir().rmdir(SharedFilePath(5));
    QFile::remove(SharedFilePath(6));
}

// A dozen second instances start at once, each handing over a run of requests,
// some with names no code page of the old blocks holds. The running instance
// reads each block as it handles its message; every request must arrive exactly
// once, with its own sender's text, and every sender must hear that it did.
TEST_F(Handover, ADozenSendersAtOnceHaveEachRequestServedExactlyOnceWithItsOwnNames)
{
    constexpr int kSenders = 12;
    constexpr int kRequests = 25;
    const QString names[] = {
        QStringLiteral("\"/home/user/café %1.png\""),
        QStringLiteral("/tmp/写真/①髙橋ｶﾅ-%1.jpg"),
        QStringLiteral("\"/tmp/Ελλάδα/📷 øre %1.jpg\" /tmp/naïve-Ж-%1.png"),
    };
    std::vector<std::unique_ptr<QProcess>> senders;
    QEventLoop loop;
    int running = kSenders;
    for (int i = 0; i < kSenders; ++i) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORRINDA_HANDOVER_ROLE"), QStringLiteral("send"));
        env.insert(QStringLiteral("ORRINDA_HANDOVER_RUNTIME"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("ORRINDA_HANDOVER_CHANNEL"), QStringLiteral("orrinda-handover"));
        env.insert(QStringLiteral("ORRINDA_HANDOVER_TEXT"), names[i % 3].arg(i));
        env.insert(QStringLiteral("ORRINDA_HANDOVER_COUNT"), QString::number(kRequests));
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        QObject::connect(process.get(), &QProcess::finished, &loop, [&] {
            if (--running == 0)
                loop.quit();
        });
        QObject::connect(process.get(), &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart && --running == 0)
                loop.quit();
        });
        senders.push_back(std::move(process));
    }
    // Started together: each one's start costs the others nothing to wait for.
    for (auto& process : senders)
        process->start(QCoreApplication::applicationFilePath(), {});
    loop.exec();

    for (auto& process : senders) {
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_TRUE(process->readAllStandardOutput().contains("RESULT 0\n"));
    }
    QMap<QString, int> served;
    for (const Received& r : m_received)
        ++served[r.text];
    int lost = 0, repeated = 0, strangers = 0;
    for (int i = 0; i < kSenders; ++i) {
        for (int j = 0; j < kRequests; ++j) {
            const QString own = names[i % 3].arg(i) + QStringLiteral(" #%1").arg(j);
            const int times = served.take(own);
            lost += times == 0 ? 1 : 0;
            repeated += times > 1 ? times - 1 : 0;
        }
    }
    for (auto it = served.cbegin(); it != served.cend(); ++it)
        strangers += it.value();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(repeated, 0);
    EXPECT_EQ(strangers, 0) << qPrintable(served.isEmpty() ? QString() : served.firstKey());
    EXPECT_EQ(m_received.size(), size_t(kSenders * kRequests));
    // Every block went with its request.
    for (int n = 0; n <= kSenders; ++n)
        EXPECT_FALSE(BlockExists(n)) << n;
}
