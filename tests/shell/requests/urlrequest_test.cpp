// Downloads of the download requests, from a small web server of the test's own.
#include "platform/loader/sharedlibrary.h"
#include "requestsfixture.h"
#include "shell/mainframe/externalrequests.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>

using testsupport::MessageRecorder;

namespace {

const QString kFailed = QStringLiteral("ファイルのダウンロードに失敗しました。");

// A small plain picture: its bytes must stay below the 2048 byte limit the first test sets, or the
// downloads meant to succeed would be refused.
QByteArray pngBytes()
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Answers each path with a whole response text; "/cut" promises more than it
// sends and closes.
class TinyServer
{
public:
    // The key is the path as it stands in the request line, the value the complete response with
    // status line and headers. A path without an entry gets a 404.
    std::map<QByteArray, QByteArray> answers;

    // The server has no thread of its own. It answers from the event loop of the test's thread, so
    // a download gets its reply only while that loop runs.
    TinyServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request can arrive in pieces. They are collected for each socket until the
                    // empty line that ends the request head, and nothing is answered before.
                    m_pending[s] += s->readAll();
                    if (!m_pending[s].contains("\r\n\r\n"))
                        return;
                    // "GET /cut.jpg HTTP/1.1" split at the spaces gives "/cut.jpg" as element 1. A
                    // line without a space gives an empty path, and so the 404.
                    const QByteArray path = m_pending[s].split(' ').value(1);
                    // A later connection may get this socket's address once it
                    // is deleted: it must not find this request waiting.
                    m_pending.erase(s);
                    auto it = answers.find(path);
                    s->write(it != answers.end()
                            ? it->second
                            : QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                                         "Connection: close\r\n\r\n"));
                    // The socket closes only after the written bytes have gone out. For "/cut.jpg"
                    // the client therefore gets the whole picture and then the end, well short of
                    // the 5000 bytes promised.
                    s->disconnectFromHost();
                });
                // The socket is still emitting its signal here, so it is deleted later from the
                // event loop and not on the spot.
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // No port is given, so the system picks a free one; url() asks the server for it.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    // The length is taken from the body, so an answer built here is complete by its own header.
    static QByteArray ok(const QByteArray& body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    QTcpServer m_server;
    std::map<QTcpSocket*, QByteArray> m_pending;
};

} // namespace

TEST_F(RequestsTest, ADownloadIsQueuedAsAFileOnlyWhenItArrivedWhole)
{
    TinyServer server;
    const QByteArray png = pngBytes();
    server.answers["/pics/A.JPG"] = TinyServer::ok(png);
    server.answers["/show.cgi"] = TinyServer::ok(png);
    server.answers["/cut.jpg"] = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + png;
    server.answers["/text.cgi"] = TinyServer::ok("not a picture");
    server.answers["/big.jpg"] = TinyServer::ok(QByteArray(4096, 'x'));
    const QString tmp = g_DesktopManager.GetTmpDir();
    // The 4096 bytes of "/big.jpg" are over this limit, although that answer is otherwise a
    // complete one.
    frame().Requests().m_nDownloadMaxBytes = 2048;

    const struct {
        QString address;
        QString queued; // the file the file list gets; empty: nothing queued
        bool message;
    } cases[] = {
        // Its own name, whatever the case of its extension.
        {server.url(QStringLiteral("/pics/A.JPG")), tmp + QStringLiteral("/A.JPG"), false},
        // No picture extension: named after the format of what arrived.
        {server.url(QStringLiteral("/show.cgi")), tmp + QStringLiteral("/無題.png"), false},
        {server.url(QStringLiteral("/missing.jpg")), QString(), true},
        {server.url(QStringLiteral("/cut.jpg")), QString(), true},
        {server.url(QStringLiteral("/text.cgi")), QString(), true},
        {server.url(QStringLiteral("/big.jpg")), QString(), true},
        {QStringLiteral("file://") + g_UserDataDir + QStringLiteral("x.jpg"), QString(), true},
        // The last "/" after the last ".": no request at all.
        {server.url(QStringLiteral("/dir.d/name")), QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.address));
        MessageRecorder recorder;
        // A successful case leaves a queued file and a set flag behind; both are cleared so that
        // the next case is judged by its own result.
        frame().Requests().m_saCommandLineQueue.clear();
        frame().Requests().m_bURLDownloadRequest = 0;
        frame().Requests().m_saURLImportQueue = QStringList{QStringLiteral("/Url ") + c.address};
        frame().Requests().ServeURLRequest();
        // The request is taken from the queue whether the download succeeds, fails or is never
        // started.
        EXPECT_TRUE(frame().Requests().m_saURLImportQueue.isEmpty());
        if (c.queued.isEmpty()) {
            EXPECT_TRUE(frame().Requests().m_saCommandLineQueue.isEmpty());
            EXPECT_EQ(frame().Requests().m_bURLDownloadRequest, 0);
        } else {
            // The path is queued in quotation marks, as one argument of a command line, and the
            // flag tells that it came from a download.
            EXPECT_EQ(frame().Requests().m_saCommandLineQueue, QStringList{u'"' + c.queued + u'"'});
            EXPECT_EQ(frame().Requests().m_bURLDownloadRequest, 1);
            EXPECT_EQ(testsupport::ReadBytes(c.queued), png);
        }
        // An assertion, because the text and caption below mean something only if this case showed
        // a box.
        ASSERT_EQ(recorder.count(), c.message ? 1u : 0u) << qPrintable(recorder.lastText());
        if (c.message) {
            EXPECT_EQ(recorder.lastText(), kFailed);
            EXPECT_EQ(recorder.lastCaption(), QStringLiteral("インポート"));
        }
    }
    // Nothing of a failed download is left behind.
    EXPECT_FALSE(QFile::exists(tmp + QStringLiteral("/cut.jpg")));
    EXPECT_FALSE(QFile::exists(tmp + QStringLiteral("/big.jpg")));
}

TEST_F(RequestsTest, WithoutTheNetworkModuleADownloadIsToldOnceAndWorksOnceTheModuleIsBack)
{
    TinyServer server;
    const QByteArray png = pngBytes();
    server.answers["/pics/B.png"] = TinyServer::ok(png);
    const QString tmp = g_DesktopManager.GetTmpDir();
    // Runs one complete request from a clean queue, so that the same download can be tried without
    // the module and with it again.
    const auto serve = [&] {
        frame().Requests().m_saCommandLineQueue.clear();
        frame().Requests().m_bURLDownloadRequest = 0;
        frame().Requests().m_saURLImportQueue
            = QStringList{QStringLiteral("/Url ") + server.url(QStringLiteral("/pics/B.png"))};
        frame().Requests().ServeURLRequest();
        QCoreApplication::processEvents();
    };

    // One recorder spans all three requests, so its count shows what the later ones add.
    MessageRecorder recorder;
    // The module's name is pointed at a file that does not exist, and the libraries already loaded
    // are forgotten so that the next use looks for it again.
    ReplaceLazyLibraryFileForTest("liborrinda_network.so", "liborrinda-no-such-library-for-test.so");
    ForgetLazyLibrariesForTest();
    serve();
    // The second request fails as the first did but must stay silent: the count below is 1, not 2.
    serve();
    EXPECT_TRUE(frame().Requests().m_saCommandLineQueue.isEmpty());
    EXPECT_FALSE(QFile::exists(tmp + QStringLiteral("/B.png")));
    // One box, the module's, not the download's own failure as well.
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.lastText(),
        QStringLiteral("「liborrinda_network."
                       "so」を読み込めないため、インターネットからファイルを取得することができません。"));

    // A null name ends the replacement. The failed attempt must be forgotten too, so that the
    // module is tried anew.
    ReplaceLazyLibraryFileForTest("liborrinda_network.so", nullptr);
    ForgetLazyLibrariesForTest();
    serve();
    EXPECT_EQ(
        frame().Requests().m_saCommandLineQueue, QStringList{u'"' + tmp + QStringLiteral("/B.png") + u'"'});
    EXPECT_EQ(testsupport::ReadBytes(tmp + QStringLiteral("/B.png")), png);
    // Still the one box from before: the successful download shows none.
    EXPECT_EQ(recorder.count(), 1u);
}
