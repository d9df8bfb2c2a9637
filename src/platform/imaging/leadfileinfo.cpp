// What a control reads about a picture file or memory block without loading it.
#include "platform/imaging/leadfileinfo.h"

#include "platform/imaging/codecs_p.h"
#include "platform/imaging/lead.h"

#include <algorithm>

using namespace orrinda::imaging;

namespace {
// The headers of most formats lie in the first part of the file.
constexpr qint64 kInfoPrefix = 256 * 1024;
} // namespace

// The information object exists from the start and is only overwritten later, so the getters need
// no null test before the first read. The control is kept by reference and must outlive this
// object.
CLeadFileInfo::CLeadFileInfo(const CLead& control)
    : m_control(control)
    , m_info(std::make_unique<FileInfo>())
{
}

CLeadFileInfo::~CLeadFileInfo() = default;

// Reads the first 256 KB and describes the page from them where it can; other files are read a
// second time, whole. The result is built in a local and copied to m_info only at the end, after
// the old one was cleared.
short CLeadFileInfo::ReadFileInfo(const QString& path, qint32 page, qint32)
{
    *m_info = FileInfo();
    QByteArray bytes;
    qint64 total = 0;
    short status = ReadPictureFile(path, kInfoPrefix, &bytes, &total);
    if (status != kOk)
        return status;
    FileInfo info;
    if (total > bytes.size()) {
        // The headers of these formats lie at the start; the others need the file.
        const Family family = Detect(BytesOf(bytes));
        const bool head = family == Family::Jpeg || family == Family::Png || family == Family::Bmp
            || family == Family::Pcx || family == Family::SunRaster;
        // The error code for the other families only leads into the full read below, which also
        // serves a file whose headers run past the prefix.
        status = head ? Inspect(BytesOf(bytes), page, &info) : short(kErrFileRead);
        if (status != kOk) {
            status = ReadPictureFile(path, 0, &bytes, &total);
            if (status != kOk)
                return status;
            status = Inspect(BytesOf(bytes), page, &info);
        }
    } else {
        status = Inspect(BytesOf(bytes), page, &info);
    }
    if (status != kOk)
        return status;
    // Inspect may have seen just the first 256 KB, so the size comes from the file's total.
    info.sizeDisk = total;
    *m_info = info;
    return kOk;
}

short CLeadFileInfo::ReadMemoryInfo(const QByteArray& block, qint32 page, qint32 size)
{
    *m_info = FileInfo();
    if (block.isEmpty())
        return kErrInvalidParameter;
    FileInfo info;
    const short status = Inspect(BytesOf(block, size <= 0 ? -1 : size), page, &info);
    if (status == kOk)
        *m_info = info;
    return status;
}

qint32 CLeadFileInfo::InfoPage() const
{
    return m_info->page;
}

float CLeadFileInfo::InfoWidth() const
{
    // Converted at each call, so a later change of the control's size unit shows without a new
    // read.
    return PixelsToUnit(m_control.SizeUnit(), float(m_info->width), m_info->xres);
}

float CLeadFileInfo::InfoHeight() const
{
    return PixelsToUnit(m_control.SizeUnit(), float(m_info->height), m_info->yres);
}

short CLeadFileInfo::InfoBits() const
{
    return m_info->bits;
}

short CLeadFileInfo::InfoFormat() const
{
    return m_info->format;
}

qint32 CLeadFileInfo::InfoFileSize() const
{
    // A 3 GB file gives 2147483647 here, not a negative number.
    return qint32(std::min<qint64>(m_info->sizeDisk, INT32_MAX));
}

QString CLeadFileInfo::InfoCompression() const
{
    return m_info->compression;
}

short CLeadFileInfo::InfoPageCount() const
{
    return short(std::min(m_info->pageCount, 32767));
}

short CLeadFileInfo::InfoXResolution() const
{
    return short(m_info->xres);
}

short CLeadFileInfo::InfoYResolution() const
{
    return short(m_info->yres);
}
