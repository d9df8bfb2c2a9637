// Handing a command line from a second process to the running one through a
// numbered shared block: the text arrives whole, an occupied number is skipped,
// the block is gone afterwards, and a missing block reads as "nothing".
#include "platform/ipc/localchannel.h"
#include "platform/text/cp932.h"
#include "store/system/handover.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSharedMemory>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const QString kMessage = QStringLiteral("ORRINDCFMESSAGE");

QString BlockName(qint64 n)
{
    return QStringLiteral("PX3SHAREDFILE%1").arg(n);
}

bool BlockExists(qint64 n)
{
    QSharedMemory block(BlockName(n));
    if (block.attach(QSharedMemory::ReadOnly)) {
        block.detach();
        return true;
    }
    return block.error() != QSharedMemory::NotFound;
}

// Block names are system-wide. The system keys behind them are derived from files
// in the temporary folder, so a private one gives each test its own set of numbers
// and test programs running side by side never meet; the second instance inherits it.
class PrivateBlockNames
{
public:
    PrivateBlockNames()
        : m_saved(qgetenv("TMPDIR"))
        , m_had(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(testsupport::MakeTempDir(QStringLiteral("blocks"))));
    }
    ~PrivateBlockNames()
    {
        if (m_had)
            qputenv("TMPDIR", m_saved);
        else
            qunsetenv("TMPDIR");
    }
    PrivateBlockNames(const PrivateBlockNames&) = delete;
    PrivateBlockNames& operator=(const PrivateBlockNames&) = delete;

private:
    QByteArray m_saved;
    bool m_had;
};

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
        ipc::LocalChannelClient target(qEnvironmentVariable("ORRINDA_HANDOVER_CHANNEL"));
        const int result
            = SendCommandLineToInstance(target, kMessage, qEnvironmentVariable("ORRINDA_HANDOVER_TEXT"));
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
    void SetUp() override { ASSERT_TRUE(m_server.Listen(QStringLiteral("orrinda-handover"))); }

    PrivateBlockNames m_names;
    std::vector<Received> m_received;
    ipc::LocalChannelServer m_server{[this](const QString& message, qint64 wParam, qint64 lParam) {
        Received r;
        r.message = message;
        r.number = wParam;
        r.lParam = lParam;
        r.text = ReadSharedFileString(wParam);
        QSharedMemory block(BlockName(wParam));
        if (block.attach(QSharedMemory::ReadOnly)) {
            r.block = QByteArray(static_cast<const char*>(block.constData()), block.size());
            block.detach();
        }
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
        // Exactly the CP932 bytes and one zero: an empty line is a block of one byte.
        EXPECT_EQ(r.block, cp932::encode(text) + QByteArray(1, '\0')) << qPrintable(text);
        EXPECT_EQ(r.block.size(), cp932::byteLength(text) + 1);

        EXPECT_FALSE(BlockExists(r.number));
        EXPECT_EQ(ReadSharedFileString(r.number), QString(QChar(0x01)));
    }
}

TEST_F(Handover, ANumberHeldByAnotherHolderIsSkipped)
{
    QSharedMemory holder(BlockName(0));
    ASSERT_TRUE(holder.create(4));
    std::memcpy(holder.data(), "own", 4);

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
    const PrivateBlockNames names;
    const QString nothing(QChar(0x01));
    for (const qint64 n : {qint64(0), qint64(9999), qint64(-1), qint64(10000), qint64(1) << 32})
        EXPECT_EQ(ReadSharedFileString(n), nothing) << n;

    const struct {
        QByteArray content;
        QString text;
    } cases[] = {
        {QByteArray("/Import\0/Url", 12), QStringLiteral("/Import")}, {QByteArray("\0", 1), QString()},
        {cp932::encode(QStringLiteral("写真")), QStringLiteral("写真")}, // no zero at all
    };
    for (const auto& c : cases) {
        const int n = 9999;
        QSharedMemory block(BlockName(n));
        ASSERT_TRUE(block.create(c.content.size()));
        std::memcpy(block.data(), c.content.constData(), size_t(c.content.size()));
        EXPECT_EQ(ReadSharedFileString(n), c.text);
    }
}
