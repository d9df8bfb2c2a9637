#pragma once
// Web transfers behind a narrow interface of our own. Qt Network, with the
// TLS, proxy and authentication libraries it brings, is only needed by the
// automatic update and by the fetch of a web address named in a request, yet
// loading and relocating it cost every start; it therefore lives in a module of
// ours (liborrinda_network.so) opened when one of those is first used. Only
// standard and Qt Core types cross the interface, its classes are abstract
// with no code of their own, and no exception leaves the module.
//
// A transfer runs on the thread that started it, driven by that thread's
// event loop; its handlers are called on that thread as the answer comes.
#include <QByteArray>
#include <QEventLoop>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace orrinda::net {

// One GET. Redirects are followed only to addresses at least as safe as the
// one before (never from HTTPS down to HTTP, never to another scheme).
struct HttpGetRequest {
    QByteArray url; // the address, encoded
    std::vector<std::pair<QByteArray, QByteArray>> headers; // sent as given
    // The longest silence allowed before the transfer fails; 0: Qt's default.
    int transferTimeoutMs = 0;
    // Always asks the server, never an answer kept from before.
    bool alwaysNetwork = false;
    // The most the transfer holds unread; 0: no bound.
    qint64 readBufferSize = 0;
    // The certificates (PEM) a server's chain must end in, in place of the
    // system's; empty: the system's. Text that holds no certificate trusts no
    // server.
    QByteArray trustedCertificatesPem;
};

// What a transfer tells its caller as the answer comes. Every handler may be
// empty, and any of them may abort the transfer.
struct HttpHandlers {
    // The answer's status and announced length (-1 when none), at each new
    // set of headers (a redirect's first).
    std::function<void(int status, qint64 length)> metaData;
    // The next bytes of the body.
    std::function<void(const QByteArray& bytes)> data;
    // The transfer ended, whole, failed or aborted; no handler is called after.
    std::function<void()> finished;
};

class IHttpTransfer
{
public:
    virtual ~IHttpTransfer() = default;
    // Ends the transfer now as failed; finished is called if it had not been.
    virtual void Abort() = 0;
    virtual bool IsFinished() const = 0;
    // The last answer's HTTP status; 0 when none came (no connection, a
    // refused certificate, a silent server).
    virtual int Status() const = 0;
    // The last answer's announced length; -1 when none.
    virtual qint64 ContentLength() const = 0;
    // Whether the transfer failed: no answer, an error status, a broken
    // connection, a refused redirect, an abort.
    virtual bool Failed() const = 0;
    // Why, for the log.
    virtual QString ErrorText() const = 0;
};

// Transfers that share their connections and their settings.
class IHttpSession
{
public:
    virtual ~IHttpSession() = default;
    // Starts a GET; null when the address is not a web address.
    virtual std::unique_ptr<IHttpTransfer> Get(const HttpGetRequest& request, HttpHandlers handlers) = 0;
};

class INetworkModule
{
public:
    virtual ~INetworkModule() = default;
    // A session bound to the calling thread.
    virtual std::unique_ptr<IHttpSession> NewSession() = 0;
};

inline constexpr const char* kNetworkModuleFile = "liborrinda_network.so";
inline constexpr const char* kNetworkModuleEntry = "OrrindaNetworkModule";
inline constexpr int kNetworkModuleVersion = 1;

// The module, opened at the first call; null when it cannot be loaded, with
// the reason in *error (reported once, to the user as well).
INetworkModule* LoadNetworkModule(QString* error = nullptr);

// Runs the event loop until the transfer has finished (at once when it has),
// with the flags given (user input may be held back).
void WaitForTransfer(IHttpTransfer& transfer, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

} // namespace orrinda::net
