#include "platform/simrel/simrelfeaturefile.h"

#include "platform/fs/regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace simrel {

namespace {

constexpr char kMagic[4] = {'O', 'R', 'S', 'F'};

std::array<uint32_t, 256> CrcTable()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}

void PutU16(QByteArray& b, uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

void PutU32(QByteArray& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

void PutI64(QByteArray& b, int64_t v)
{
    const uint64_t u = uint64_t(v);
    for (int i = 0; i < 8; ++i)
        b.append(char((u >> (8 * i)) & 0xFF));
}

uint64_t GetLE(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

uint32_t Crc32(const unsigned char* data, size_t length)
{
    static const std::array<uint32_t, 256> table = CrcTable();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray EncodeFeatureFile(const Feature& feature, const SourceStamp& stamp)
{
    QByteArray b;
    b.reserve(kFeatureFileSize);
    b.append(kMagic, 4);
    PutU16(b, kFeatureFileVersion);
    PutU16(b, kPartCount);
    for (int s : kPartSizes)
        PutU16(b, uint16_t(s));
    PutU16(b, 0);
    PutI64(b, stamp.size);
    PutI64(b, stamp.time);
    for (int i = 0; i < kFeatureValues; ++i) {
        const float v = i < int(feature.values.size()) ? feature.values[size_t(i)] : 0.0f;
        uint32_t u;
        std::memcpy(&u, &v, 4);
        PutU32(b, u);
    }
    PutU32(b, Crc32(reinterpret_cast<const unsigned char*>(b.constData()), size_t(b.size())));
    return b;
}

FeatureFileStatus ParseFeatureFile(const QByteArray& bytes, Feature* feature, SourceStamp* stamp)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    // Magic and version first, so that a file of another kind or version says
    // so whatever its length.
    if (n < 8)
        return FeatureFileStatus::BadLength;
    if (std::memcmp(p, kMagic, 4) != 0)
        return FeatureFileStatus::BadMagic;
    if (GetLE(p + 4, 2) != kFeatureFileVersion)
        return FeatureFileStatus::BadVersion;
    if (n < kFeatureFileHeader)
        return FeatureFileStatus::BadLength;
    if (GetLE(p + 6, 2) != uint64_t(kPartCount) || GetLE(p + 14, 2) != 0)
        return FeatureFileStatus::BadVersion;
    for (int i = 0; i < kPartCount; ++i)
        if (GetLE(p + 8 + 2 * i, 2) != uint64_t(kPartSizes[size_t(i)]))
            return FeatureFileStatus::BadVersion;
    if (n != kFeatureFileSize)
        return FeatureFileStatus::BadLength;
    if (GetLE(p + n - 4, 4) != Crc32(p, size_t(n - 4)))
        return FeatureFileStatus::BadCrc;
    Feature f;
    f.values.resize(kFeatureValues);
    for (int i = 0; i < kFeatureValues; ++i) {
        const uint32_t u = uint32_t(GetLE(p + kFeatureFileHeader + 4 * i, 4));
        float v;
        std::memcpy(&v, &u, 4);
        if (!std::isfinite(v) || v < 0.0f || v > 1.0f)
            return FeatureFileStatus::BadValue;
        f.values[size_t(i)] = v;
    }
    if (feature)
        *feature = std::move(f);
    if (stamp) {
        stamp->size = int64_t(GetLE(p + 16, 8));
        stamp->time = int64_t(GetLE(p + 24, 8));
    }
    return FeatureFileStatus::Ok;
}

bool WriteFeatureFile(const QString& path, const Feature& feature, const SourceStamp& stamp)
{
    if (int(feature.values.size()) != kFeatureValues)
        return false;
    const QByteArray bytes = EncodeFeatureFile(feature, stamp);
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The mode of the file it replaces, else a plain file's.
    struct stat existing {
    };
    ::fchmod(fd, ::stat(target.constData(), &existing) == 0 ? (existing.st_mode & 0777) : 0644);
    // Not flushed to the disk before the rename: a feature file is made again
    // from its picture whenever it does not check (its size, its sum, its
    // stamp), so a file that a crash left short costs one extraction, while a
    // flush for each file made a run over a folder wait for the disk at every
    // picture.
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool closed = ::close(fd) == 0;
    if (written != bytes.size() || !closed || ::rename(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

FeatureFileStatus ReadFeatureFile(const QString& path, Feature* feature, SourceStamp* stamp)
{
    QFile file;
    if (!OpenRegularFile(file, path))
        return FeatureFileStatus::Missing;
    // One byte more than a valid file tells an overlong one without reading it all.
    const QByteArray bytes = file.read(kFeatureFileSize + 1);
    return ParseFeatureFile(bytes, feature, stamp);
}

SourceStamp StampOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return {};
    return {info.size(), info.lastModified().toSecsSinceEpoch()};
}

} // namespace simrel
