/*
 * Builds and recognises marked file names, and creates files under them or without a name. A mark
 * is a random nonce followed by a truncated SHA-256 of the name's prefix and that nonce, so
 * recognition needs no record of past names: it recomputes the hash. Creation draws a fresh mark
 * whenever a name is taken, up to a hundred times. An unnamed file is opened first, filled by the
 * caller, and then linked to its target, directly or through a marked name that is renamed over
 * it.
 */
#include "platform/fs/workfilename.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kNonceDigits = 12;
constexpr int kCheckDigits = 8;
constexpr int kMarkDigits = kMarkedWorkNameDigits;
static_assert(kMarkDigits == kNonceDigits + kCheckDigits);

QByteArray leafOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The first four hash bytes give the eight digits. Changing the hashed text or its order would
// make marked files already on disk unrecognisable.
QByteArray checkOf(const QByteArray& leafPrefix, const QByteArray& nonce)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView("orrinda work file\n"));
    hash.addData(leafPrefix);
    hash.addData(QByteArrayView("\n"));
    hash.addData(nonce);
    return hash.result().left(kCheckDigits / 2).toHex();
}

bool isLowerHex(const char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (!((p[i] >= '0' && p[i] <= '9') || (p[i] >= 'a' && p[i] <= 'f')))
            return false;
    return true;
}

} // namespace

QByteArray MarkedWorkName(const QByteArray& prefix)
{
    const quint64 random = QRandomGenerator::global()->generate64();
    // Twelve digits hold 48 bits; padding keeps the length fixed, so 0xabc becomes "000000000abc".
    const QByteArray nonce
        = QByteArray::number(random & 0xFFFFFFFFFFFFull, 16).rightJustified(kNonceDigits, '0');
    return prefix + nonce + checkOf(leafOf(prefix), nonce);
}

bool IsMarkedWorkName(const QByteArray& name, const QByteArray& prefix, const char* after)
{
    if (!name.startsWith(prefix) || name.size() < prefix.size() + kMarkDigits)
        return false;
    const char* mark = name.constData() + prefix.size();
    if (!isLowerHex(mark, kMarkDigits))
        return false;
    const char next = name.size() > prefix.size() + kMarkDigits ? mark[kMarkDigits] : '\0';
    if (next != '\0' && (!after || !std::strchr(after, next)))
        return false;
    const QByteArray nonce(mark, kNonceDigits);
    return checkOf(prefix, nonce) == QByteArray(mark + kNonceDigits, kCheckDigits);
}

// Tries each split from the shortest prefix on; a name under 21 characters gets no try.
QByteArray MarkedWorkPrefix(const QByteArray& name)
{
    // The mark may begin anywhere after the first character; the check says
    // where (a prefix may itself hold hexadecimal digits).
    for (qsizetype at = 1; at + kMarkDigits <= name.size(); ++at) {
        const QByteArray prefix = name.left(at);
        if (IsMarkedWorkName(name, prefix))
            return prefix;
    }
    return QByteArray();
}

int CreateMarkedWorkFile(const QByteArray& prefix, const QByteArray& suffix, int mode, QByteArray* path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = MarkedWorkName(prefix) + suffix;
        const int fd = ::open(candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *path = candidate;
            return fd;
        }
        // Only a taken name is worth another draw; other errors would repeat.
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

int OpenUnnamedFile(const QByteArray& folder, int mode)
{
    // Adding O_EXCL here would forbid linking the file later.
    return ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

int LinkUnnamedFile(int fd, const QByteArray& target)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    // Following the /proc link reaches the open file itself, so /proc must be mounted.
    if (::linkat(AT_FDCWD, self, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    return errno;
}

int LinkUnnamedFileOver(int fd, const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    // "/a/b.xml" gives "/a/.b.xml.", in the same folder, as rename cannot cross file systems.
    const QByteArray prefix = target.left(slash + 1) + '.' + target.mid(slash + 1) + '.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray beside = MarkedWorkName(prefix);
        const int err = LinkUnnamedFile(fd, beside);
        if (err == EEXIST)
            continue;
        if (err != 0)
            return err;
        if (::rename(beside.constData(), target.constData()) == 0)
            return 0;
        // Saved before unlink can overwrite errno.
        const int failed = errno;
        ::unlink(beside.constData());
        return failed;
    }
    return EEXIST;
}
