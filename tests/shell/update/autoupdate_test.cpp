// The automatic update against a local HTTPS server whose certificate the test
// makes and trusts: the signed information, the download under a temporary name,
// the hash check, the start of a tiny updater, and every failure leaving nothing.
#include "platform/loader/sharedlibrary.h"
#include "shell/update/autoupdater.h"
#include "shell/update/dlgupdateprogress.h"
#include "shell/update/dlgwaitanimation.h"
#include "shell/update/updateinfo.h"
#include "support/testenv.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <sodium.h>

namespace {

using testsupport::MessageRecorder;

// Ends each of the failure texts below. It must stay above them, because constants of one file are
// initialised in the order of their definition.
const QString kClosing = QStringLiteral("お急ぎの場合はお手数ですがタヴレンコホームページより手動でアップデー"
                                        "タをダウンロードして適用してください。");
const QString kNoInfo = QStringLiteral("アップデート情報が取得できませんでした。\n\n") + kClosing;
const QString kConnection = QStringLiteral("タヴレンコサーバーに接続できませんでした。しばらく経った後に再度"
                                           "自動アップデートを行ってください。\n\n")
    + kClosing;
const QString kServer
    = QStringLiteral(
          "サーバ側でエラーが発生しました。しばらく経った後に再度自動アップデートを行ってください。\n\n")
    + kClosing;
// A source that is not an https address is never asked, and the message says
// so with the address.
QString Refused(const QString& what, const QStringList& urls)
{
    // The caller passes the subject of the sentence, either the update information or the updater,
    // and the refused addresses follow one per line.
    return what
        + QStringLiteral(
            "の取得先が https のアドレスではないため、接続しませんでした。暗号化されていない接続は"
            "使用できません。\n")
        + urls.join(u'\n') + QStringLiteral("\n\n") + kClosing;
}
const QString kDamaged = QStringLiteral("ダウンロードしたアップデータが壊れています。\nしばらく経った後に"
                                        "再度自動アップデートを行ってください。\n\n")
    + kClosing;

TEST(UpdateVersions, DigitRunsCompareByValue)
{
    // The order is the sign of a compared with b. R9b comes before R10a because 9 is less than 10
    // as a number, though the character 9 sorts after 1. Letter case doesn't count, a version that
    // is the beginning of another comes first, and leading zeros are ignored, so R007 equals R7.
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"R9b", "R10a", -1},
        {"R1b", "r1c", -1},
        {"R1b", "R1b", 0},
        {"R1b", "R1a", 1},
        {"R1", "R1a", -1},
        {"R007", "R7", 0},
        {"2.0.9", "2.0.10", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        EXPECT_EQ(CompareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.order);
        // Swapping the arguments must flip the sign, which keeps the comparison consistent in both
        // directions; 0 stays 0.
        EXPECT_EQ(CompareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.order);
    }
    CAutoUpdater updater(nullptr, QStringLiteral("t"));
    EXPECT_TRUE(updater.IsNewer(QStringLiteral("R1b"), QStringLiteral("r1c")));
    EXPECT_FALSE(updater.IsNewer(QStringLiteral("R1b"), QStringLiteral("R1b")));
    EXPECT_FALSE(updater.IsNewer(QStringLiteral("R1b"), QStringLiteral("R1a")));
    // The running version comes first, the published one second. A running RC version is not
    // offered R99, yet rc1 is offered rc2, so the RC rule stands apart from the plain comparison.
    EXPECT_FALSE(updater.IsNewer(QStringLiteral("RC1"), QStringLiteral("R99")));
    EXPECT_TRUE(updater.IsNewer(QStringLiteral("rc1"), QStringLiteral("rc2")));
}

TEST(UpdateVersions, InformationNeedsFourLines)
{
    // Sixty-four hex digits are the 32 bytes of a SHA-256; each pair "aa" becomes the byte 0xAA
    // checked below.
    const QByteArray hash(64, 'a');
    UpdateInfo info;
    // Lines may end in CR LF, and anything after the fourth line is ignored.
    ASSERT_TRUE(
        ParseUpdateInfo("R2a\r\nhttps://a/u.sh\r\nhttps://b/u.sh\r\n" + hash + "\r\nmore\r\n", &info));
    EXPECT_EQ(info.version, QStringLiteral("R2a"));
    EXPECT_EQ(info.url2, QStringLiteral("https://b/u.sh"));
    EXPECT_EQ(info.sha256, QByteArray(32, char(0xAA)));
    // Bare LF works as well, the last line needs no line end, and a null result pointer is allowed
    // when just the validity matters.
    EXPECT_TRUE(ParseUpdateInfo("R2a\nhttps://a/u.sh\nhttps://b/u.sh\n" + hash, nullptr));
    EXPECT_FALSE(ParseUpdateInfo("R2a\nhttps://a/u.sh\nhttps://b/u.sh\n", nullptr));
    EXPECT_FALSE(ParseUpdateInfo("R2a\nhttps://a/u.sh\n", nullptr));
    // One digit short, then the right length with a letter that is no hex digit: both make the
    // whole information invalid.
    EXPECT_FALSE(ParseUpdateInfo("R2a\nhttps://a/u.sh\nhttps://b/u.sh\n" + QByteArray(63, 'a'), nullptr));
    EXPECT_FALSE(ParseUpdateInfo("R2a\nhttps://a/u.sh\nhttps://b/u.sh\n" + QByteArray(64, 'g'), nullptr));
    // An Ed25519 public key, the kind crypto_sign uses, is 32 bytes long.
    EXPECT_EQ(BuiltInUpdateKey().size(), 32);
}

// The notice before an update names what this system needs (write rights to
// the program's folder), never another system's versions.
TEST(UpdateVersions, TheNoticeNamesTheRightTheUpdateNeeds)
{
    for (const bool firstStart : {false, true}) {
        SCOPED_TRACE(firstStart);
        const QString text = UpdateQuestionText(firstStart);
        EXPECT_FALSE(text.contains(QStringLiteral("Windows"))) << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("プログラムのフォルダへの書き込み権限が必要")))
            << qPrintable(text);
        EXPECT_TRUE(text.endsWith(QStringLiteral("確認してください。")));
    }
}

// A small HTTPS server on the loopback address with answers by path.
struct Answer {
    // The tests fill these fields by position, as in Answer{200, body, true, 10}, so a new field
    // belongs at the end and needs a default.
    int status = 200;
    QByteArray body;
    bool withLength = true;
    // Bytes of the body sent before the connection is closed (-1: all).
    qint64 cutAt = -1;
    // Sends the headers and part of the body, then waits for ever.
    bool stall = false;
    // Value of the Location header for a redirect; when empty, no such header is sent.
    QByteArray location = {};
    // Sends the body one byte at a time, this many milliseconds apart (0: at once).
    int trickleMs = 0;
};

// The server has no thread of its own. Its handlers run on the test's thread whenever events are
// processed, which has to happen inside CheckForUpdate and RunUpdater while they wait for an
// answer.
class LocalHttpsServer
{
public:
    bool Start(const QSslCertificate& cert, const QSslKey& key)
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(cert);
        config.setPrivateKey(key);
        // For a server this means that clients are not asked for a certificate. Checking the
        // server's certificate is the updater's side and is not loosened by it.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(config);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, [this] {
            // Several connections may be waiting by the time the handler runs, so it takes them
            // until none is left.
            while (QTcpSocket* s = m_server.nextPendingConnection())
                Serve(s);
        });
        // Port 0 lets the system choose a free port, so Base() gives a usable address only after
        // this call.
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString Base() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort()); }
    std::map<QString, Answer> answers;
    // Paths in order of arrival, unknown ones included. A request refused by the client or stopped
    // in the TLS handshake never gets here, which is how tests prove that nothing was asked.
    QStringList requested;

private:
    void Serve(QTcpSocket* socket)
    {
        // A request may arrive in pieces, so the bytes are gathered across readyRead calls, and
        // nothing is answered before the blank line that ends the headers. The buffer is never
        // emptied: a connection serves a single request.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n"))
                return;
            // The request line "GET /dl/setup.sh HTTP/1.1" splits into three parts, the second
            // being the path. value(1) yields an empty path instead of failing when the line is
            // malformed.
            const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString path = QString::fromLatin1(line.value(1));
            requested << path;
            auto it = answers.find(path);
            const Answer a = it == answers.end() ? Answer{404, "not here"} : it->second;
            QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nConnection: close\r\n";
            // The length given is that of the whole body even when cutAt or stall sends less; this
            // lets the client notice that bytes are missing.
            if (a.withLength)
                head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
            if (!a.location.isEmpty())
                head += "Location: " + a.location + "\r\n";
            socket->write(head + "\r\n");
            // Half of the body goes out and the connection stays open, so the client's own timeout
            // or a cancel has to end the transfer.
            if (a.stall) {
                socket->write(a.body.left(a.body.size() / 2));
                return;
            }
            if (a.trickleMs > 0) {
                // The timer is a child of the socket and dies with it, so a client that gives up
                // midway leaves no timer writing to a deleted socket. The body is copied into the
                // handler because the local answer is gone by the first tick.
                auto* timer = new QTimer(socket);
                auto sent = std::make_shared<qsizetype>(0);
                QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = a.body] {
                    // The tick after the last byte closes the connection, so a body of n bytes
                    // takes n + 1 ticks.
                    if (*sent >= body.size()) {
                        timer->stop();
                        socket->disconnectFromHost();
                        return;
                    }
                    socket->write(body.mid((*sent)++, 1));
                });
                timer->start(a.trickleMs);
                return;
            }
            socket->write(a.cutAt < 0 ? a.body : a.body.left(a.cutAt));
            // Closes after the pending bytes are written, so even the shortened body arrives in
            // full up to its cut.
            socket->disconnectFromHost();
        });
    }
    QSslServer m_server;
};

class AutoUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a machine without the tool
        // reports a skip and not a failure.
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            GTEST_SKIP() << "the openssl tool, which makes the test's certificate, is not installed";
        ASSERT_GE(sodium_init(), 0);
        m_dir = testsupport::MakeTempDir(QStringLiteral("update"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                QStringLiteral("-nodes"), QStringLiteral("-keyout"), m_dir + QStringLiteral("/key.pem"),
                QStringLiteral("-out"), m_dir + QStringLiteral("/cert.pem"), QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        ASSERT_TRUE(openssl.waitForFinished(30000));
        ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
        const QSslCertificate cert(testsupport::ReadBytes(m_dir + QStringLiteral("/cert.pem")));
        // The algorithm has to match the "ec" key type requested from openssl above; otherwise the
        // key comes out null.
        const QSslKey key(testsupport::ReadBytes(m_dir + QStringLiteral("/key.pem")), QSsl::Ec);
        ASSERT_FALSE(cert.isNull());
        ASSERT_FALSE(key.isNull());
        ASSERT_TRUE(m_server.Start(cert, key));
        // Being self-signed, the certificate is its own issuer, so trusting it alone is enough for
        // the handshake.
        m_trusted = cert.toPem();

        // A new key pair for each test: Sign uses the secret half, and Prepare hands the public
        // half to the updater in place of the built-in key.
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        m_publicKey = QByteArray(reinterpret_cast<char*>(pk), sizeof pk);
        m_secretKey = QByteArray(reinterpret_cast<char*>(sk), sizeof sk);

        m_marker = m_dir + QStringLiteral("/ran");
        // The updater is a script whose one effect is to create the marker file, so the marker's
        // existence tells whether it was run.
        m_updater = "#!/bin/sh\necho ran > '" + m_marker.toUtf8() + "'\n";
        // Just a name at this point; the folder isn't created here.
        m_updaterFolder = m_dir + QStringLiteral("/Updater");
        m_installFolder = testsupport::MakeTempDir(QStringLiteral("install"));
        // Needs the server's port for the addresses and the secret key for the signature, so it
        // comes after both are set up.
        Publish(InfoText(m_updater));
        m_server.answers[QStringLiteral("/dl/setup.sh")] = Answer{200, m_updater};
    }

    // Builds the four lines ParseUpdateInfo reads: version R2a, two download addresses and the
    // hash of the updater. Another base moves the downloads, for example to plain HTTP, while the
    // information itself stays on the https server. SetUp provides no answer for /dl2/setup.sh, so
    // asking for it gives 404.
    QByteArray InfoText(const QByteArray& updater, const QString& base = QString()) const
    {
        const QString b = base.isEmpty() ? m_server.Base() : base;
        return "R2a\r\n" + (b + QStringLiteral("/dl/setup.sh")).toUtf8() + "\r\n"
            + (b + QStringLiteral("/dl2/setup.sh")).toUtf8() + "\r\n"
            + QCryptographicHash::hash(updater, QCryptographicHash::Sha256).toHex() + "\r\n";
    }
    QByteArray Sign(const QByteArray& text) const
    {
        // The signature is detached and has a fixed size, which is why no length is asked back. It
        // covers the exact bytes of the text, line ends included.
        QByteArray sig(crypto_sign_BYTES, 0);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
            reinterpret_cast<const unsigned char*>(text.constData()), quint64(text.size()),
            reinterpret_cast<const unsigned char*>(m_secretKey.constData()));
        return sig;
    }
    // Without a signature argument the text is signed properly. Passing one puts a signature next
    // to a text it doesn't belong to.
    void Publish(const QByteArray& text, const QByteArray& signature = QByteArray())
    {
        m_server.answers[QStringLiteral("/updata/ornd/ornd02_up.txt")] = Answer{200, text};
        m_server.answers[QStringLiteral("/updata/ornd/ornd02_up.txt.sig")]
            = Answer{200, signature.isEmpty() ? Sign(text) : signature};
    }
    // Points an updater at the local server, key, certificate and folders. Tests that need another
    // address, timeout or folder set it after this call, or it would be overwritten here.
    void Prepare(CAutoUpdater& updater)
    {
        updater.SetURLs(m_server.Base() + QStringLiteral("/updata/ornd/ornd02_up.txt"));
        updater.SetPublicKey(m_publicKey);
        updater.SetTrustedCertificates(m_trusted);
        updater.SetTimeout(10000);
        updater.SetUpdaterFolder(m_updaterFolder);
        updater.SetInstallFolder(m_installFolder);
    }
    QStringList LeftInUpdaterFolder() const
    {
        // Hidden and system entries are listed too, so a leftover temporary file with a leading
        // dot isn't overlooked. A folder that doesn't exist gives an empty list.
        return QDir(m_updaterFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    LocalHttpsServer m_server;
    QByteArray m_trusted;
    QByteArray m_publicKey, m_secretKey, m_updater;
    QString m_dir, m_marker, m_updaterFolder, m_installFolder;
    MessageRecorder m_boxes;
};

TEST_F(AutoUpdateTest, NewerVersionDownloadsChecksAndStartsTheUpdater)
{
    QMainWindow frame;
    frame.show();
    CAutoUpdater updater(&frame, QStringLiteral("ornd02"));
    Prepare(updater);
    ASSERT_TRUE(updater.CheckForUpdate(QStringLiteral("R1b"))) << qPrintable(m_boxes.lastText());
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral("現在のバージョンは(R1b)です。\n最新アップデータは(R2a)"
                       "が公開されています。アップデートを行いますか？"));
    // The main window must be usable again once the check has returned.
    EXPECT_TRUE(frame.isEnabled());
    ASSERT_TRUE(updater.RunUpdater()) << qPrintable(m_boxes.lastText());
    EXPECT_EQ(m_boxes.lastText(), AppTitle() + QStringLiteral("を終了して、アップデータを起動します。"));
    // The updater is a separate process, so its marker may appear some time after RunUpdater has
    // returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(m_marker); }, 60000));
    EXPECT_EQ(testsupport::ReadBytes(m_marker), QByteArray("ran\n"));
    const QString file = m_updaterFolder + QStringLiteral("/setup.sh");
    EXPECT_EQ(testsupport::ReadBytes(file), m_updater);
    // Runnable by the user alone.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_TRUE(QFile::permissions(file) & QFile::ExeOwner);
    EXPECT_FALSE(QFile::permissions(file) & others);
    // One entry means that the download's temporary name is gone and just the name from the
    // address remains.
    EXPECT_EQ(LeftInUpdaterFolder(), QStringList{QStringLiteral("setup.sh")});
    // The program closes so that the updater can replace it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.isVisible(); }, 60000));
    EXPECT_TRUE(m_server.requested.contains(QStringLiteral("/dl/setup.sh")));
}

TEST_F(AutoUpdateTest, EveryFailureSaysWhyRunsNothingAndLeavesNoFile)
{
    const QByteArray other = "#!/bin/sh\necho other\n";
    // Same host and port as the https server with just the scheme changed, so the refusal rests on
    // the scheme.
    const QString httpBase = QStringLiteral("http://127.0.0.1:%1").arg(QUrl(m_server.Base()).port());
    // The last field says whether /dl/setup.sh must have been requested. It is false where the
    // failure has to come before the download and true where the download itself goes wrong.
    const struct {
        const char* what;
        std::function<void()> arrange;
        QString message;
        bool downloads;
    } cases[] = {
        {"a signature that does not verify", [&] { Publish(InfoText(m_updater), Sign("something else")); },
            kNoInfo, false},
        {"signed but only three lines",
            [&] {
                // Correctly signed, so the missing fourth line is what makes the information
                // unusable.
                const QByteArray text
                    = "R2a\r\n" + (m_server.Base() + QStringLiteral("/dl/setup.sh\r\nx\r\n")).toUtf8();
                Publish(text);
            },
            kNoInfo, false},
        {"an updater of another hash", [&] { Publish(InfoText(other)); }, kDamaged, true},
        {"the updater not on the server",
            [&] {
                m_server.answers[QStringLiteral("/dl/setup.sh")] = Answer{404, "gone"};
            },
            kServer, true},
        {"a body cut short",
            [&] {
                // The headers promise the full script, but the connection closes after 10 bytes,
                // exactly the first line "#!/bin/sh" with its line end. The lost rest counts as a
                // connection failure, not as a damaged file.
                m_server.answers[QStringLiteral("/dl/setup.sh")] = Answer{200, m_updater, true, 10};
            },
            kConnection, true},
        {"no length",
            [&] {
                // The body is complete and has the right hash, yet a download without a stated
                // length is refused, and the message blames the server.
                m_server.answers[QStringLiteral("/dl/setup.sh")] = Answer{200, m_updater, false};
            },
            kServer, true},
        {"updaters over plain HTTP", [&] { Publish(InfoText(m_updater, httpBase)); },
            Refused(QStringLiteral("アップデータ"),
                {httpBase + QStringLiteral("/dl/setup.sh"), httpBase + QStringLiteral("/dl2/setup.sh")}),
            false},
        {"a redirect down to HTTP",
            [&] {
                // The first request goes over https and is recorded, so downloads is true; the
                // failure lies in following the redirect to an http address.
                m_server.answers[QStringLiteral("/dl/setup.sh")]
                    = Answer{301, "", true, -1, false, (httpBase + QStringLiteral("/dl/setup.sh")).toUtf8()};
            },
            kConnection, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one server and each changes its answers, so the good state is restored
        // first and arrange() comes after it.
        Publish(InfoText(m_updater));
        m_server.answers[QStringLiteral("/dl/setup.sh")] = Answer{200, m_updater};
        m_server.requested.clear();
        c.arrange();
        m_boxes.clear();
        CAutoUpdater updater(nullptr, QStringLiteral("ornd02"));
        Prepare(updater);
        const bool offered = updater.CheckForUpdate(QStringLiteral("R1b"));
        // RunUpdater is called only after a successful check, because some cases already fail in
        // CheckForUpdate.
        const bool ran = offered && updater.RunUpdater();
        EXPECT_FALSE(ran);
        EXPECT_EQ(m_boxes.lastText(), c.message);
        EXPECT_EQ(m_server.requested.contains(QStringLiteral("/dl/setup.sh")), c.downloads);
        EXPECT_TRUE(LeftInUpdaterFolder().isEmpty()) << qPrintable(LeftInUpdaterFolder().join(u' '));
        EXPECT_FALSE(QFile::exists(m_marker));
    }
}

// An update source given as a plain HTTP address is refused before any
// request, and the message says why, naming it, instead of blaming a server
// that is there and would answer.
TEST_F(AutoUpdateTest, APlainHttpUpdateSourceIsRefusedWithItsReason)
{
    const QString http
        = QStringLiteral("http://127.0.0.1:%1/updata/ornd/ornd02_up.txt").arg(QUrl(m_server.Base()).port());
    CAutoUpdater updater(nullptr, QStringLiteral("ornd02"));
    Prepare(updater);
    updater.SetURLs(http);
    m_server.requested.clear();
    EXPECT_FALSE(updater.CheckForUpdate(QStringLiteral("R1b")));
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), Refused(QStringLiteral("アップデート情報"), {http}));
    // The type also carries other flags, so the mask leaves just the icon bits to compare.
    EXPECT_EQ(m_boxes.messages().back().type & MB_ICONMASK, unsigned(MB_ICONERROR));
    EXPECT_TRUE(m_server.requested.isEmpty());

    // A second source that is an https one is asked instead, and serves.
    m_boxes.clear();
    // The refused address stays in first place, so success shows that it doesn't stop the second
    // from being tried.
    updater.SetURLs(http, m_server.Base() + QStringLiteral("/updata/ornd/ornd02_up.txt"));
    EXPECT_TRUE(updater.CheckForUpdate(QStringLiteral("R1b"))) << qPrintable(m_boxes.lastText());
    EXPECT_TRUE(m_server.requested.contains(QStringLiteral("/updata/ornd/ornd02_up.txt")));
}

TEST_F(AutoUpdateTest, LatestOrReleaseCandidateOrNoRightsOffersNothing)
{
    // The server publishes R2a. R2a itself is equal, R10 is newer because 10 exceeds 2, and RC1 is
    // not offered a plain release. R1b is older, but there the missing write right stops the
    // update.
    const struct {
        const char* current;
        bool writable;
        QString message;
    } cases[] = {
        {"R2a", true, QStringLiteral("現在のバージョン(R2a)は最新版です。アップデータはありません。")},
        {"R10", true, QStringLiteral("現在のバージョン(R10)は最新版です。アップデータはありません。")},
        {"RC1", true, QStringLiteral("現在のバージョン(RC1)は最新版です。アップデータはありません。")},
        {"R1b", false,
            QStringLiteral(
                "現在のバージョンは(R1b)です。\n最新アップデータは(R2a)"
                "が公開されています。\nアップデートには「管"
                "理者権限」を必要とします。\nログオンしなおしてから自動アップデートしてください。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        m_boxes.clear();
        CAutoUpdater updater(nullptr, QStringLiteral("Orrinda"));
        Prepare(updater);
        // A folder that doesn't exist is unwritable for any user, root included, whom a read-only
        // folder wouldn't stop.
        if (!c.writable)
            updater.SetInstallFolder(m_dir + QStringLiteral("/no-such-folder"));
        EXPECT_FALSE(updater.CheckForUpdate(QString::fromLatin1(c.current)));
        ASSERT_EQ(m_boxes.count(), 1u);
        EXPECT_EQ(m_boxes.lastText(), c.message);
    }
    EXPECT_FALSE(m_server.requested.contains(QStringLiteral("/dl/setup.sh")));
    // An unreachable server.
    m_boxes.clear();
    CAutoUpdater updater(nullptr, QStringLiteral("Orrinda"));
    Prepare(updater);
    // Relies on nothing listening on port 9 of the loopback address, so that the connection is
    // refused.
    updater.SetURLs(QStringLiteral("https://127.0.0.1:9/updata/ornd/ornd02_up.txt"));
    EXPECT_FALSE(updater.CheckForUpdate(QStringLiteral("R1b")));
    EXPECT_EQ(m_boxes.lastText(), kConnection);
}

// The check needs the network module: without it the user is told once why,
// and nothing else; with it back the check works. Trusted certificates that
// are not certificates trust no server, not the system's.
TEST_F(AutoUpdateTest, WithoutTheNetworkModuleTheCheckIsToldOnceAndWorksOnceTheModuleIsBack)
{
    // Sends the module's name to a file that doesn't exist, then drops the remembered libraries so
    // that the next use tries to load it anew. The same pair of calls is needed further down to
    // undo it.
    ReplaceLazyLibraryFileForTest("liborrinda_network.so", "liborrinda-no-such-library-for-test.so");
    ForgetLazyLibrariesForTest();
    // Each round has its own updater, so "told once" must be remembered outside the updater
    // object.
    for (int i = 0; i < 2; ++i) {
        CAutoUpdater updater(nullptr, QStringLiteral("ornd02"));
        Prepare(updater);
        EXPECT_FALSE(updater.CheckForUpdate(QStringLiteral("R2a")));
    }
    // Gives a notice that is still queued the chance to appear before the boxes are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral("「liborrinda_network."
                       "so」を読み込めないため、インターネットからファイルを取得することができません。"));
    EXPECT_TRUE(m_server.requested.isEmpty());

    ReplaceLazyLibraryFileForTest("liborrinda_network.so", nullptr);
    ForgetLazyLibrariesForTest();
    {
        CAutoUpdater updater(nullptr, QStringLiteral("ornd02"));
        Prepare(updater);
        // Framed like a certificate, but the content is none. The trust list ends up empty, the
        // handshake fails, and so no request reaches the server's list.
        updater.SetTrustedCertificates(
            "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n");
        EXPECT_FALSE(updater.CheckForUpdate(QStringLiteral("R2a")));
        EXPECT_EQ(m_boxes.lastText(), kConnection);
        EXPECT_TRUE(m_server.requested.isEmpty());
    }
    CAutoUpdater updater(nullptr, QStringLiteral("ornd02"));
    Prepare(updater);
    EXPECT_FALSE(updater.CheckForUpdate(QStringLiteral("R2a")));
    EXPECT_EQ(
        m_boxes.lastText(), QStringLiteral("現在のバージョン(R2a)は最新版です。アップデータはありません。"));
    // The boxes aren't cleared in this test: one about the module, one about the connection and
    // one about the latest version.
    EXPECT_EQ(m_boxes.count(), 3u);
}

// The update information is a few lines: an answer longer than its bound is
// given up as soon as it is longer, one that trickles in is held to the whole
// time allowed, and the notice shown while connecting can be cancelled.
TEST_F(AutoUpdateTest, TheInformationIsBoundedInSizeAndTimeAndTheWaitCanBeCancelled)
{
    // The oversized answers end in the "no information" text, the slow one in the connection text.
    // At 50 ms a byte, 200 bytes need about 10 seconds. Each byte comes well within 600 ms, so a
    // limit on the pause between bytes would never trigger; just a limit on the whole transfer
    // does.
    const struct {
        const char* what;
        Answer info;
        int timeoutMs;
        QString message;
    } cases[] = {
        {"an answer of 4 MiB", Answer{200, QByteArray(4 << 20, 'x')}, 10000, kNoInfo},
        {"an answer of 4 MiB without a length", Answer{200, QByteArray(4 << 20, 'x'), false}, 10000, kNoInfo},
        {"one byte every 50 ms against 600 ms in all",
            Answer{200, QByteArray(200, 'x'), true, -1, false, {}, 50}, 600, kConnection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_server.answers[QStringLiteral("/updata/ornd/ornd02_up.txt")] = c.info;
        m_boxes.clear();
        CAutoUpdater updater(nullptr, QStringLiteral("ornd02"));
        Prepare(updater);
        updater.SetTimeout(c.timeoutMs);
        EXPECT_FALSE(updater.CheckForUpdate(QStringLiteral("R1b")));
        EXPECT_EQ(m_boxes.lastText(), c.message);
    }

    // A server that never finishes: the user cancels the wait, and nothing is said.
    m_server.answers[QStringLiteral("/updata/ornd/ornd02_up.txt")]
        = Answer{200, QByteArray(100, 'x'), true, -1, true};
    m_boxes.clear();
    // CheckForUpdate doesn't return while it waits, so the click has to come from a timer started
    // beforehand, which fires in the event processing of that wait.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<CDlgWaitAnimation*>(w);
            if (d && d->isVisible()) {
                QTest::mouseClick(d->GetDlgItem<QPushButton>(IDCANCEL), Qt::LeftButton);
                poll.stop();
            }
        }
    });
    poll.start();
    CAutoUpdater updater(nullptr, QStringLiteral("ornd02"));
    Prepare(updater);
    EXPECT_FALSE(updater.CheckForUpdate(QStringLiteral("R1b")));
    // If the cancel had no effect, the 10 second timeout from Prepare would end the wait with a
    // message, so a count of 0 proves the cancel.
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
}

TEST_F(AutoUpdateTest, CancelDuringTheDownloadDeletesThePartAndSaysNothing)
{
    // The stall sends half of the body, over 100000 bytes, which is enough for the progress to
    // move but never completes. The published hash is that of the full padded script, so the
    // cancel is the reason the run fails.
    m_server.answers[QStringLiteral("/dl/setup.sh")]
        = Answer{200, m_updater + QByteArray(200000, '#'), true, -1, true};
    Publish(InfoText(m_updater + QByteArray(200000, '#')));
    CAutoUpdater updater(nullptr, QStringLiteral("ornd02"));
    Prepare(updater);
    ASSERT_TRUE(updater.CheckForUpdate(QStringLiteral("R1b")));
    // Removes the question asked by the check, so the count below covers RunUpdater alone.
    m_boxes.clear();
    // Once the progress shows part of the file, the user cancels.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<CDlgUpdateProgress*>(w);
            // Waiting for a position above 0 makes sure that data has arrived before the cancel,
            // so there is a part to delete.
            if (d && d->isVisible() && d->Pos() > 0) {
                QTest::mouseClick(d->GetDlgItem<QPushButton>(IDCANCEL), Qt::LeftButton);
                poll.stop();
            }
        }
    });
    poll.start();
    EXPECT_FALSE(updater.RunUpdater());
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    EXPECT_TRUE(LeftInUpdaterFolder().isEmpty());
    EXPECT_FALSE(QFile::exists(m_marker));
}

} // namespace
