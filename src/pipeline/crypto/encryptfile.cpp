#include "pipeline/crypto/encryptfile.h"

#include "platform/crypto/kdfcost.h"
#include "platform/crypto/sodiumlibs.h"
#include "store/files/filefunctions.h"
#include "store/services/progress.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kValueSize = 8;
constexpr int kCheckSize = 24;
constexpr int kKeySize = crypto_stream_xchacha20_KEYBYTES;
constexpr int kNonceSize = crypto_stream_xchacha20_NONCEBYTES;
static_assert(kEncryptTagSize + kValueSize + kCheckSize == kEncryptHeaderSize);
static_assert(sizeof(kEncryptTag) == kEncryptTagSize + 1 && sizeof(kEncryptTagOld) == kEncryptTagSize + 1);
// The cipher counts 64-byte blocks; a whole file block must be a whole number of
// them so that each file block starts on its own counter value.
static_assert(kEncryptBlockSize % 64 == 0);
constexpr unsigned long long kCounterPerBlock = kEncryptBlockSize / 64;
static_assert(crypto_pwhash_SALTBYTES == 16);
// Fills the salt up to the derivation's 16 bytes after the 8 random bytes of the
// file; it only keeps these keys apart from any other use of the same password.
constexpr unsigned char kSaltFill[8] = {'o', 'Q', 'F', 's', 'a', 'l', 't', '1'};

bool sodiumReady()
{
    return LoadSodium();
}

// Everything the password yields for one file: the key, the nonce and the check
// block, all cut from one derivation. Wiped when it goes.
struct FileSecrets {
    unsigned char bytes[kKeySize + kNonceSize + kCheckSize];
    FileSecrets() = default;
    FileSecrets(const FileSecrets&) = delete;
    FileSecrets& operator=(const FileSecrets&) = delete;
    ~FileSecrets() { explicit_bzero(bytes, sizeof bytes); }
    const unsigned char* key() const { return bytes; }
    const unsigned char* nonce() const { return bytes + kKeySize; }
    const unsigned char* check() const { return bytes + kKeySize + kNonceSize; }
};

// false when the derivation found no memory (or the library could not start).
bool deriveSecrets(const QString& password, const unsigned char* value, FileSecrets& out)
{
    if (!sodiumReady())
        return false;
    unsigned char salt[crypto_pwhash_SALTBYTES];
    std::memcpy(salt, value, kValueSize);
    std::memcpy(salt + kValueSize, kSaltFill, sizeof kSaltFill);
    // UTF-8 keeps every character apart; a code-page form would fold the
    // characters it cannot hold into one.
    QByteArray secret = password.toUtf8();
    const KdfCost cost = EncryptKdfCost();
    const int rc = Sodium().crypto_pwhash(out.bytes, sizeof out.bytes, secret.constData(),
        static_cast<unsigned long long>(secret.size()), salt, cost.ops, cost.memory,
        crypto_pwhash_ALG_ARGON2ID13);
    if (!secret.isEmpty())
        explicit_bzero(secret.data(), size_t(secret.size()));
    return rc == 0;
}

bool beginsWith(const unsigned char* data, const char* tag)
{
    return std::memcmp(data, tag, kEncryptTagSize) == 0;
}

// Reads until size bytes are in or the file ends; the number read, -1 on error.
ssize_t readFull(int fd, unsigned char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

bool writeFull(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Opened without waiting, so that a pipe in place of a file cannot hang the
// program; -1 when it cannot be opened or is not a regular file.
int openRegularForReading(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// What one call holds open; whatever is left is released on every way out, and
// a temporary file that was not renamed into place is removed.
struct Work {
    int in = -1;
    int out = -1;
    QByteArray temp;
    bool renamed = false;
    unsigned char* buffer = nullptr;
    ~Work()
    {
        if (in >= 0)
            ::close(in);
        if (out >= 0)
            ::close(out);
        if (!temp.isEmpty() && !renamed)
            ::unlink(temp.constData());
        if (buffer) {
            // Decrypted picture data does not stay behind in freed memory.
            explicit_bzero(buffer, kEncryptBlockSize);
            delete[] buffer;
        }
    }
};

// Reads the header of an encrypted file: 0 it carries this program's tag and is
// complete, 2 it does not, -1 it could not be read.
int readHeader(int fd, unsigned char* header)
{
    const ssize_t n = readFull(fd, header, kEncryptHeaderSize);
    if (n < 0)
        return -1;
    if (n < kEncryptTagSize || !beginsWith(header, kEncryptTag) || n < kEncryptHeaderSize)
        return 2;
    return 0;
}

} // namespace

int EncryptImageFile(const QString& source, const QString& destination, const QString& password, bool decrypt,
    bool forceProgress, IProgress* progress)
{
    const QByteArray dst = QFile::encodeName(destination);
    // Anything at the destination, a dangling link too, is left alone.
    struct stat existing {
    };
    if (!dst.isEmpty() && ::lstat(dst.constData(), &existing) == 0)
        return 1;

    const QByteArray src = QFile::encodeName(source);
    struct stat srcInfo {
    };
    if (src.isEmpty() || ::stat(src.constData(), &srcInfo) != 0 || !S_ISREG(srcInfo.st_mode))
        return 2;
    const qint64 size = srcInfo.st_size;

    Work work;
    work.in = openRegularForReading(src);
    if (work.in < 0)
        return 3;

    const qsizetype slash = dst.lastIndexOf('/');
    if (dst.isEmpty() || slash == dst.size() - 1)
        return 4;
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : dst.left(slash);
    work.temp = folder + (folder.endsWith('/') ? "" : "/") + ".orrinda-crypt-XXXXXX";
    work.out = ::mkostemp(work.temp.data(), O_CLOEXEC);
    if (work.out < 0) {
        work.temp.clear();
        return 4;
    }

    const bool showProgress = progress && (size > kEncryptBlockSize || forceProgress);
    if (showProgress) {
        progress->SetPos(0);
        progress->SetRange(0, int(size / kEncryptBlockSize + 1));
        progress->SetWindowText(decrypt ? QStringLiteral("ファイルの暗号化を解除しています。")
                                        : QStringLiteral("ファイルを暗号化しています。"));
    }

    work.buffer = new (std::nothrow) unsigned char[kEncryptBlockSize];
    if (!work.buffer)
        return 5;

    unsigned char header[kEncryptHeaderSize] = {};
    qint64 count = 0;
    if (decrypt) {
        const int state = readHeader(work.in, header);
        if (state != 0)
            return state < 0 ? 8 : 6;
        count = kEncryptHeaderSize;
    } else {
        std::memcpy(header, kEncryptTag, kEncryptTagSize);
        if (!sodiumReady())
            return 5;
        Sodium().randombytes_buf(header + kEncryptTagSize, kValueSize);
    }

    FileSecrets secrets;
    if (!deriveSecrets(password, header + kEncryptTagSize, secrets))
        return 5;
    unsigned char* check = header + kEncryptTagSize + kValueSize;
    if (decrypt) {
        if (Sodium().sodium_memcmp(check, secrets.check(), kCheckSize) != 0)
            return 9;
    } else {
        std::memcpy(check, secrets.check(), kCheckSize);
        if (!writeFull(work.out, header, kEncryptHeaderSize))
            return 7;
    }

    unsigned long long block = 0;
    for (;;) {
        const ssize_t n = readFull(work.in, work.buffer, kEncryptBlockSize);
        if (n <= 0)
            break; // a read error shows as a count short of the size
        count += n;
        Sodium().crypto_stream_xchacha20_xor_ic(
            work.buffer, work.buffer, size_t(n), secrets.nonce(), block * kCounterPerBlock, secrets.key());
        if (!writeFull(work.out, work.buffer, size_t(n)))
            return 7;
        ++block;
        if (showProgress) {
            if (progress->CheckCancel())
                return 10;
            progress->SetPos(int(block));
        }
        if (n < kEncryptBlockSize)
            break;
    }
    if (count != size)
        return 8;

    ::fchmod(work.out, srcInfo.st_mode & 0777);
    const timespec times[2] = {{0, UTIME_NOW}, srcInfo.st_mtim};
    ::futimens(work.out, times);
    // The result must be on disk before it takes the destination's name; errors of
    // delayed writes show up here.
    const bool synced = ::fdatasync(work.out) == 0 || errno == EINVAL;
    const bool closed = ::close(work.out) == 0;
    work.out = -1;
    if (!synced || !closed)
        return 7;

    const int err = RenameNoReplace(QFile::decodeName(work.temp), destination);
    if (err == EEXIST)
        return 1; // appeared meanwhile: it stays as it is
    if (err != 0)
        return 4;
    work.renamed = true;
    return 0;
}

int GetEncryptState(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {
    };
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0)
        return 2;
    Work work;
    work.in = openRegularForReading(name);
    if (work.in < 0)
        return 3;
    QByteArray tag(kEncryptTagSize, Qt::Uninitialized);
    const ssize_t n = readFull(work.in, reinterpret_cast<unsigned char*>(tag.data()), kEncryptTagSize);
    if (n < 0)
        return 3;
    tag.truncate(n);
    return EncryptStateOfHead(tag);
}

int EncryptStateOfHead(QByteArrayView head)
{
    if (head.size() < kEncryptTagSize)
        return 0;
    const auto* tag = reinterpret_cast<const unsigned char*>(head.data());
    if (beginsWith(tag, kEncryptTag))
        return 1;
    if (beginsWith(tag, kEncryptTagOld))
        return 4;
    return 0;
}

int CheckEncryptPassword(const QString& path, const QString& password)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {
    };
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0)
        return 3;
    Work work;
    work.in = openRegularForReading(name);
    if (work.in < 0)
        return 4;
    unsigned char header[kEncryptHeaderSize];
    const int state = readHeader(work.in, header);
    if (state != 0)
        return state < 0 ? 4 : 2;
    FileSecrets secrets;
    if (!deriveSecrets(password, header + kEncryptTagSize, secrets))
        return 4;
    return Sodium().sodium_memcmp(header + kEncryptTagSize + kValueSize, secrets.check(), kCheckSize) == 0
        ? 0
        : 1;
}
