#include "store/system/handover.h"

#include "platform/text/cp932.h"

#include <QSharedMemory>
#include <cstring>

namespace {

constexpr int kLastBlockNumber = 9999;

QString SharedFileName(qint64 n)
{
    return QStringLiteral("PX3SHAREDFILE%1").arg(n);
}

} // namespace

int SendCommandLineToInstance(ipc::IMessageTarget& target, const QString& message, const QString& commandLine)
{
    const QByteArray bytes = cp932::encode(commandLine);
    const qsizetype size = bytes.size() + 1;

    // Creating a block fails when the name is taken, by anyone: that number is
    // skipped. The system makes the create-or-fail step atomic, so writers that
    // run at the same time each get their own number.
    QSharedMemory block;
    int n = 0;
    for (; n <= kLastBlockNumber; ++n) {
        block.setKey(SharedFileName(n));
        if (block.create(size, QSharedMemory::ReadWrite))
            break;
    }
    if (n > kLastBlockNumber)
        return 1;
    // Nobody reads the block before the message is sent, and the sender waits
    // while it is read: no lock is needed on either side.
    char* view = static_cast<char*>(block.data());
    if (!view) {
        block.detach();
        return 1;
    }
    std::memcpy(view, bytes.constData(), size_t(bytes.size()));
    view[bytes.size()] = '\0';

    const bool taken = target.Send(message, n, 0);
    block.detach();
    return taken ? 0 : 1;
}

QString ReadSharedFileString(qint64 n)
{
    const QString nothing(QChar(0x01));
    if (n < 0 || n > kLastBlockNumber)
        return nothing;
    QSharedMemory block(SharedFileName(n));
    if (!block.attach(QSharedMemory::ReadOnly))
        return nothing;
    const char* data = static_cast<const char*>(block.constData());
    if (!data) {
        block.detach();
        return nothing;
    }
    const size_t size = size_t(qMax<qsizetype>(0, block.size()));
    const void* zero = std::memchr(data, 0, size);
    const QByteArray bytes(data, zero ? static_cast<const char*>(zero) - data : qsizetype(size));
    block.detach();
    return cp932::decode(bytes);
}
