/*
 * Downloads one http or https address into a file, blocking its caller while a local event loop
 * keeps the windows alive. Chunks go straight from the transfer's data handler into a QSaveFile;
 * the handler and a deadline timer both end a bad transfer by clearing ok and aborting. The checks
 * after the wait decide between commit and cancel.
 */
#include "shell/requests/urlfetch.h"

#include "platform/net/networkmodule.h"

#include <QSaveFile>
#include <QTimer>

using namespace orrinda::net;

bool FetchUrlToFile(const QUrl& url, const QString& target, int timeoutMs, qint64 maxBytes, bool* told)
{
    if (told)
        *told = false;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    // Without the network module nothing can be fetched; its loading has told
    // the user so.
    INetworkModule* network = LoadNetworkModule();
    if (!network) {
        if (told)
            *told = true;
        return false;
    }
    const std::unique_ptr<IHttpSession> session = network->NewSession();
    if (!session)
        return false;
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;

    HttpGetRequest request;
    request.url = url.toEncoded();
    request.transferTimeoutMs = timeoutMs;
    bool ok = true;
    qint64 received = 0;
    IHttpTransfer* running = nullptr;
    HttpHandlers handlers;
    handlers.data = [&](const QByteArray& chunk) {
        if (!ok)
            return;
        received += chunk.size();
        // The bound is tested before the write: with maxBytes 1000 and 900 received, a chunk of
        // 200 makes 1100 and is never written.
        if (received > maxBytes || file.write(chunk) != chunk.size()) {
            ok = false;
            running->Abort();
        }
    };
    const std::unique_ptr<IHttpTransfer> transfer = session->Get(request, handlers);
    if (!transfer) {
        file.cancelWriting();
        return false;
    }
    running = transfer.get();
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &deadline, [&] {
        ok = false;
        transfer->Abort();
    });
    deadline.start(timeoutMs);
    WaitForTransfer(*transfer, QEventLoop::ExcludeUserInputEvents);
    deadline.stop();

    const int status = transfer->Status();
    const qint64 length = transfer->ContentLength();
    // A negative length means none was announced. Otherwise the count must match exactly, so a
    // body cut short is refused.
    ok = ok && !transfer->Failed() && status >= 200 && status < 300 && (length < 0 || length == received);
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
