#include "store/system/handover.h"

#include "platform/fs/descriptorcloser.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kLastBlockNumber = 9999;
// A command line is bounded by the system's argument space; a block beyond this
// is not a command line and is not read.
constexpr qint64 kMaxBlockSize = qint64(64) << 20;

bool writeAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
    return true;
}

} // namespace

QString SharedFilePath(qint64 n)
{
    if (n < 0 || n > kLastBlockNumber)
        return {};
    return ipc::ChannelPath(QStringLiteral("PX3SHAREDFILE%1").arg(n));
}

int SendCommandLineToInstance(ipc::IMessageTarget& target, const QString& message, const QString& commandLine)
{
    QByteArray bytes = commandLine.toUtf8();
    bytes.append('\0');

    // The exclusive create fails when the name is taken, by anyone: that number
    // is skipped. The system makes create-or-fail atomic, so senders that run at
    // the same time each get their own number, and none can take another's.
    int fd = -1;
    int n = 0;
    QByteArray path;
    for (; n <= kLastBlockNumber; ++n) {
        const QString name = SharedFilePath(n);
        if (name.isEmpty())
            return 1;
        path = QFile::encodeName(name);
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            break;
        if (errno != EEXIST)
            return 1;
    }
    if (fd < 0)
        return 1;
    const DescriptorCloser closeLater{fd};
    struct stat own {
    };
    // Whole before its number is sent: the reader reads only numbers it is sent.
    const bool written = ::fstat(fd, &own) == 0 && writeAll(fd, bytes.constData(), size_t(bytes.size()));

    const bool taken = written && target.Send(message, n, 0);
    // Only the sender removes its block, and only while the name is still its
    // own file.
    struct stat now {
    };
    if (::lstat(path.constData(), &now) == 0 && now.st_dev == own.st_dev && now.st_ino == own.st_ino)
        (void)::unlink(path.constData());
    return taken ? 0 : 1;
}

QString ReadSharedFileString(qint64 n)
{
    const QString nothing(QChar(0x01));
    const QString name = SharedFilePath(n);
    if (name.isEmpty())
        return nothing;
    // Never waits: a name that is not a plain file of this user is no block.
    const int fd
        = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nothing;
    const DescriptorCloser closeLater{fd};
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()
        || st.st_size > kMaxBlockSize)
        return nothing;
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t r = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (r > 0) {
            got += r;
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        break;
    }
    bytes.truncate(got);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}
