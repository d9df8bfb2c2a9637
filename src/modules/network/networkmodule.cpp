// The network module: web transfers with Qt Network for the automatic update
// and the fetch of a requested address, which open this library when they
// first need it. What an answer means stays with the callers; this side only
// runs the transfer and hands on what arrives.
#include "platform/net/networkmodule.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

namespace orrinda::net {

namespace {

// Binds one reply to the caller's handlers. Results are copied into fields as they become known,
// so the accessors keep answering when the reply is gone.
class Transfer final : public IHttpTransfer
{
public:
    Transfer(QNetworkReply* reply, HttpHandlers handlers)
        : m_reply(reply)
        , m_handlers(std::move(handlers))
    {
        // The reply is the context object of these connections, so the calls end with it. finished
        // goes to end() directly because end() guards its own steps.
        QObject::connect(
            reply, &QNetworkReply::metaDataChanged, reply, [this] { guarded([this] { meta(); }); });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { guarded([this] { read(); }); });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this] { end(); });
    }

    ~Transfer() override
    {
        // The reply is a child of the session's manager and may be gone already, which leaves the
        // QPointer null. Otherwise the signals are cut first: abort() emits finished at once and
        // would run handlers during destruction.
        if (m_reply) {
            QObject::disconnect(m_reply, nullptr, nullptr, nullptr);
            if (!m_reply->isFinished())
                m_reply->abort();
            delete m_reply;
        }
    }

    void Abort() override
    {
        // Set before the reply's abort(), which emits finished at once: end() then runs inside
        // this call, read() sees the flag and drops the bytes left, and the finished handler is
        // still called. On a finished transfer this only makes Failed() true.
        m_aborted = true;
        if (m_reply && !m_finished)
            m_reply->abort();
    }
    bool IsFinished() const override { return m_finished; }
    int Status() const override { return m_status; }
    qint64 ContentLength() const override { return m_length; }
    bool Failed() const override { return m_aborted || m_error != QNetworkReply::NoError; }
    QString ErrorText() const override { return m_errorText; }

private:
    // A fault in a handler ends the transfer rather than leaving the module.
    template <typename Work> void guarded(Work work)
    {
        try {
            work();
        } catch (...) {
            Abort();
        }
    }

    void remember()
    {
        // Without an HTTP answer, as after a failed connection, the attribute is invalid and
        // toInt() gives 0. A length of -1 means that the answer named none; 0 is a body known to
        // be empty.
        m_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_length = length.isValid() ? length.toLongLong() : -1;
    }

    void meta()
    {
        remember();
        if (m_handlers.metaData && !m_finished)
            m_handlers.metaData(m_status, m_length);
    }

    void read()
    {
        if (m_finished || m_aborted)
            return;
        const QByteArray bytes = m_reply->readAll();
        if (!bytes.isEmpty() && m_handlers.data)
            m_handlers.data(bytes);
    }

    void end()
    {
        if (m_finished)
            return;
        // What the last readyRead left is still the body's.
        guarded([this] { read(); });
        // The result is stored and m_finished set before the finished handler runs, so that the
        // handler can use the accessors. Setting m_finished any earlier would make read() return
        // at once and lose the last bytes.
        remember();
        m_error = m_reply->error();
        m_errorText = m_reply->errorString();
        m_finished = true;
        if (m_handlers.finished)
            guarded([this] { m_handlers.finished(); });
    }

    QPointer<QNetworkReply> m_reply;
    HttpHandlers m_handlers;
    bool m_finished = false;
    bool m_aborted = false;
    int m_status = 0;
    qint64 m_length = -1;
    QNetworkReply::NetworkError m_error = QNetworkReply::NoError;
    QString m_errorText;
};

class Session final : public IHttpSession
{
public:
    std::unique_ptr<IHttpTransfer> Get(const HttpGetRequest& r, HttpHandlers handlers) override
    {
        try {
            const QUrl url = QUrl::fromEncoded(r.url);
            const QString scheme = url.scheme().toLower();
            if (!url.isValid() || url.host().isEmpty()
                || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
                return nullptr;
            QNetworkRequest request(url);
            // Redirects are followed, but not from https down to http.
            request.setAttribute(
                QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
            if (r.alwaysNetwork)
                request.setAttribute(
                    QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
            if (r.transferTimeoutMs > 0)
                request.setTransferTimeout(r.transferTimeoutMs);
            for (const auto& [name, value] : r.headers)
                request.setRawHeader(name, value);
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            if (!r.trustedCertificatesPem.isEmpty()) {
                QList<QSslCertificate> trusted
                    = QSslCertificate::fromData(r.trustedCertificatesPem, QSsl::Pem);
                trusted.removeIf([](const QSslCertificate& c) { return c.isNull(); });
                // Certificates asked for that are not there trust no one, not
                // the system's.
                if (trusted.isEmpty())
                    return nullptr;
                ssl.setCaCertificates(trusted);
            }
            request.setSslConfiguration(ssl);
            QNetworkReply* reply = m_manager.get(request);
            // With a limit, Qt stops taking data from the network while the buffer is full, until
            // read() empties it.
            if (r.readBufferSize > 0)
                reply->setReadBufferSize(r.readBufferSize);
            return std::make_unique<Transfer>(reply, std::move(handlers));
        } catch (...) {
            return nullptr;
        }
    }

private:
    QNetworkAccessManager m_manager;
};

class NetworkModule final : public INetworkModule
{
public:
    std::unique_ptr<IHttpSession> NewSession() override
    {
        try {
            return std::make_unique<Session>();
        } catch (...) {
            return nullptr;
        }
    }
};

} // namespace

} // namespace orrinda::net

// The entry point has an unmangled name, so it can be looked up at run time. The module is built
// on the first call and stays the library's own: callers must not delete it. A caller with another
// interface version gets null.
extern "C" __attribute__((visibility("default"))) orrinda::net::INetworkModule* OrrindaNetworkModule(
    int version)
{
    static orrinda::net::NetworkModule module;
    return version == orrinda::net::kNetworkModuleVersion ? &module : nullptr;
}
