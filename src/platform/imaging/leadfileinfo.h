#pragma once
// What an imaging control reads about a picture file or memory block without
// loading it: the page described, its size, depth, format, resolution, page count
// and compression. It is kept apart from the picture the control holds: reading
// the information of one file leaves the picture as it is, and loading a picture
// leaves the information read last as it is.
#include <QByteArray>
#include <QString>
#include <memory>

class CLead;

namespace orrinda::imaging {
struct FileInfo;
} // namespace orrinda::imaging

class CLeadFileInfo
{
public:
    explicit CLeadFileInfo(const CLead& control);
    ~CLeadFileInfo();
    CLeadFileInfo(const CLeadFileInfo&) = delete;
    CLeadFileInfo& operator=(const CLeadFileInfo&) = delete;

    // File information of one page without loading it; page 0 is the first.
    // A page beyond the last describes the last one (InfoPage tells which).
    // A failure leaves no information of an earlier read.
    short ReadFileInfo(const QString& path, qint32 page, qint32 flags);
    short ReadMemoryInfo(const QByteArray& block, qint32 page, qint32 size);
    qint32 InfoPage() const;
    // In the control's size unit, by the file's resolution.
    float InfoWidth() const;
    float InfoHeight() const;
    short InfoBits() const;
    short InfoFormat() const;
    qint32 InfoFileSize() const;
    QString InfoCompression() const;
    short InfoPageCount() const;
    short InfoXResolution() const;
    short InfoYResolution() const;

private:
    const CLead& m_control;
    std::unique_ptr<orrinda::imaging::FileInfo> m_info;
};
