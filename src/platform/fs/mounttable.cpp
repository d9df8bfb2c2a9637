#include "platform/fs/mounttable.h"

#include <QFile>
#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const kMountInfo = "/proc/self/mountinfo";

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// The whole table: /proc files report no size, so they are read to their end.
QByteArray readAll(int fd)
{
    QByteArray text;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, off_t(text.size()));
        if (n < 0)
            return {};
        if (n == 0)
            return text;
        text.append(chunk, qsizetype(n));
    }
}

} // namespace

QString MountEntry::Path() const
{
    return QFile::decodeName(mountPoint);
}

QByteArray UnescapeMountField(const QByteArray& field)
{
    if (!field.contains('\\'))
        return field;
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size() && isOctal(field.at(i + 1)) && isOctal(field.at(i + 2))
            && isOctal(field.at(i + 3)) && field.at(i + 1) <= '3') {
            out.append(char(
                ((field.at(i + 1) - '0') << 6) | ((field.at(i + 2) - '0') << 3) | (field.at(i + 3) - '0')));
            i += 3;
            continue;
        }
        out.append(c);
    }
    return out;
}

QList<MountEntry> ParseMountInfo(const QByteArray& text)
{
    // "36 35 98:0 /root /mount/point options [optional fields] - type source super"
    // A space or a newline inside a name is written as an escape, so the
    // fields split at spaces and the lines at newlines.
    QList<MountEntry> mounts;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 10)
            continue;
        qsizetype dash = 6;
        while (dash < fields.size() && fields.at(dash) != "-")
            ++dash;
        if (dash + 2 >= fields.size())
            continue;
        MountEntry m;
        m.mountPoint = UnescapeMountField(fields.at(4));
        m.fsType = UnescapeMountField(fields.at(dash + 1));
        m.source = UnescapeMountField(fields.at(dash + 2));
        if (!m.mountPoint.startsWith('/'))
            continue;
        mounts.append(m);
    }
    return mounts;
}

QList<MountEntry> ReadMountTable()
{
    const int fd = ::open(kMountInfo, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const QByteArray text = readAll(fd);
    ::close(fd);
    return ParseMountInfo(text);
}

CMountWatch::CMountWatch(QObject* parent)
    : QObject(parent)
{
    // The kernel reports a change of the table on its open file as an
    // exceptional condition (POLLPRI with POLLERR), once for each change since
    // the last poll; the file is always readable, so a watch for reading would
    // fire for ever.
    m_fd = ::open(kMountInfo, O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CMountWatch::changed);
}

CMountWatch::~CMountWatch()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}
