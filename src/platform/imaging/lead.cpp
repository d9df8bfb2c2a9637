// The imaging control: its picture, files and memory blocks, and the changes it
// makes to the picture.
#include "platform/imaging/lead.h"

#include "platform/fs/regularfile.h"
#include "platform/fs/workfilename.h"
#include "platform/imaging/codecs_p.h"
#include "platform/imaging/colorref.h"
#include "platform/imaging/reducedcopy.h"
#include "platform/ui/application.h"

#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace orrinda::imaging;

namespace {

// Picture handles: those of controls, and detached pictures made by RegionBitmap.
// Controls live on worker threads too (the stale-thumbnail queue, the import's
// thumbnail writer), so every use of the maps holds the lock.
struct Registry {
    std::mutex lock;
    // Pointers without ownership: a control enters itself in registerHandle and leaves in
    // unregisterHandle, which its destructor calls.
    std::map<qint32, CLead*> controls;
    // Owned here until SetPictureHandle moves the picture out or DeletePictureHandle drops it.
    std::map<qint32, Picture> detached;
    // Starts at 1 because handle 0 stands for "no picture" throughout the control.
    qint32 next = 1;

    // Draws the numbers of both maps from the one counter. The caller must already hold the lock,
    // as nothing is locked here.
    qint32 take()
    {
        const qint32 h = next++;
        if (next <= 0)
            next = 1;
        return h;
    }
};

// Never destroyed: controls with static lifetime unregister after other statics end.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

// Turns an errno value into a status of the control. Callers that clean up first save errno
// beforehand, since close and unlink may overwrite it. A used-up quota counts as a full disk, and
// whatever is not listed becomes a plain write error.
short statusFromErrno(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return kErrDiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
        return kErrWriteProtected;
    case ENAMETOOLONG:
        return kErrPathTooLong;
    case ENOENT:
    case ENOTDIR:
        return kErrFileOpen;
    default:
        return kErrFileWrite;
    }
}

// A picture's part, keeping its depth.
Picture cropped(const Picture& p, const QRect& r)
{
    // A picture of up to 8 bits is widened to 8, cut, and brought back to its own depth; deeper
    // ones are cut as they are held. The palette branch replaces the whole Picture, so the
    // resolution is set again at the end for both.
    Picture out = p;
    if (p.bits <= 8) {
        const Picture wide = MakePicture(p.image, 8);
        out = MakePicture(wide.image.copy(r), p.bits);
    } else {
        out.image = p.image.copy(r);
    }
    out.xres = p.xres;
    out.yres = p.yres;
    return out;
}

// Rounds the corner down and the size up, then clips to the image: left 10.6 with width 5.2 gives
// columns 10 to 15. A rectangle wholly outside comes back empty, so callers either test isEmpty()
// or run loops that do no turn.
QRect pixelRect(const QRectF& r, const QImage& image)
{
    const QRect whole(0, 0, image.width(), image.height());
    const QRect asked(int(std::floor(r.left())), int(std::floor(r.top())), int(std::ceil(r.width())),
        int(std::ceil(r.height())));
    return asked.intersected(whole);
}

// Rounds to the nearest level, halves upwards, within 0 to 255: 127.5 gives 128, and 300 gives
// 255.
int clampByte(double v)
{
    return v < 0 ? 0 : v > 255 ? 255 : int(v + 0.5);
}

} // namespace

namespace orrinda::imaging {

// Reads the whole file, or only its first `limit` bytes when limit is above 0. *total receives the
// full file size in both cases, but stays untouched when the file cannot be opened.
short ReadPictureFile(const QString& path, qint64 limit, QByteArray* out, qint64* total)
{
    QFile f;
    if (!OpenRegularFile(f, path))
        return kErrFileOpen;
    *total = f.size();
    // Tested before the read, so that no buffer is allocated for a file that is refused.
    if (*total >= kMaxPictureFile)
        return kErrNoMemory;
    const qint64 want = limit > 0 ? std::min(limit, *total) : *total;
    *out = f.read(want);
    // Fewer bytes than the size promised, as when the file shrinks meanwhile, count as a failed
    // read and not as a shorter picture.
    if (out->size() != want)
        return kErrFileRead;
    return kOk;
}

// A view into the block without a copy, so the block must outlive it. A negative size, or one
// beyond the block, means the whole block.
Bytes BytesOf(const QByteArray& block, qint64 size)
{
    const qint64 n = size < 0 || size > block.size() ? block.size() : size;
    return Bytes{reinterpret_cast<const uint8_t*>(block.constData()), size_t(n)};
}

} // namespace orrinda::imaging

CLead::CLead()
{
    // Starts as the identity, so ApplyRemapTable leaves the colours alone until SetRemapTable has
    // changed a level.
    for (int i = 0; i < 256; ++i)
        m_remap[size_t(i)] = short(i);
}

CLead::~CLead()
{
    // A QPainter has to end before the image it draws on goes away; ending it here makes the order
    // in which the members are destroyed irrelevant.
    if (m_dcPainter)
        m_dcPainter->end();
    m_view.DestroyWindow();
    // Takes the raw pointer out of the registry, so that no later lookup finds a destroyed
    // control.
    unregisterHandle();
}

// ---- picture and handles

void CLead::registerHandle()
{
    // Drops the old handle first. It has to come before the lock below, because unregisterHandle
    // takes the same non-recursive mutex.
    unregisterHandle();
    Registry& r = registry();
    const std::lock_guard held(r.lock);
    m_handle = r.take();
    r.controls[m_handle] = this;
}

void CLead::unregisterHandle()
{
    // Handle 0 means the control is not registered, so a second call does nothing.
    if (m_handle) {
        Registry& r = registry();
        const std::lock_guard held(r.lock);
        r.controls.erase(m_handle);
    }
    m_handle = 0;
}

// The way a new or reworked Picture gets into the control. With `fresh` it counts as another
// picture: new handle, no region, no comments, and the resolution taken from it. Without `fresh`
// the handle, the comments and m_xres/m_yres stay, so a caller that turns the picture has to swap
// the resolutions itself.
void CLead::setPicture(const Picture& picture, bool fresh)
{
    // An open painter belongs to the old picture: it is ended before its image is freed, and what
    // was drawn without ReleaseBitmapDC is lost.
    if (m_dcPainter) {
        m_dcPainter->end();
        m_dcPainter.reset();
        m_dcImage.reset();
    }
    if (!m_picture)
        m_picture = std::make_unique<Picture>();
    *m_picture = picture;
    // A control without a handle gets one even for a mere change, and then loses its region as
    // well; some callers therefore save the region's rectangle and set it again.
    if (fresh || !m_handle) {
        registerHandle();
        m_region.reset();
        m_view.ClearOverlay();
    }
    if (fresh) {
        m_comments.clear();
        m_xres = picture.xres;
        m_yres = picture.yres;
    }
    changed();
}

// Takes over the picture behind a handle. 0 empties this control, another control's handle gives a
// copy, a detached picture's handle moves the picture here and ends that handle, and an unknown
// handle leaves everything as it was.
void CLead::SetPictureHandle(qint32 handle)
{
    // Without this the control would copy its own picture and come out with a new handle and no
    // comments.
    if (handle == m_handle)
        return;
    Registry& r = registry();
    if (handle == 0) {
        if (m_dcPainter) {
            m_dcPainter->end();
            m_dcPainter.reset();
            m_dcImage.reset();
        }
        m_picture.reset();
        unregisterHandle();
        m_region.reset();
        m_view.ClearOverlay();
        m_comments.clear();
        // 0 marks a picture that came from no file, as after CreateBitmap, SetDIB and SetImage.
        m_loadedFormat = m_loadedBits = 0;
        changed();
        return;
    }
    // The picture is taken under the lock and set after it, since setting it
    // registers this control's new handle.
    std::optional<Picture> copied, taken;
    short format = 0, bits = 0;
    {
        const std::lock_guard held(r.lock);
        if (auto it = r.controls.find(handle); it != r.controls.end() && it->second->m_picture) {
            const CLead* source = it->second;
            copied = *source->m_picture;
            // SetXResolution and SetYResolution change only the control's own values, so these go
            // with the copy in place of those stored in the Picture.
            copied->xres = source->m_xres;
            copied->yres = source->m_yres;
            format = source->m_loadedFormat;
            bits = source->m_loadedBits;
        } else if (auto it = r.detached.find(handle); it != r.detached.end()) {
            // Moved out and erased in the same locked section, so a detached handle can be taken
            // only once.
            taken = std::move(it->second);
            r.detached.erase(it);
        }
    }
    if (copied) {
        setPicture(*copied, true);
        m_loadedFormat = format;
        m_loadedBits = bits;
    } else if (taken) {
        setPicture(*taken, true);
        m_loadedFormat = m_loadedBits = 0;
    }
}

void CLead::DeletePictureHandle(qint32 handle)
{
    Registry& r = registry();
    const std::lock_guard held(r.lock);
    // Looks among the detached pictures only: a control's handle, or one already taken over, is
    // ignored.
    r.detached.erase(handle);
}

float CLead::PictureWidth() const
{
    // In the control's size unit, converted with its current horizontal resolution; 0 without a
    // picture.
    return m_picture ? PixelsToUnit(m_sizeUnit, float(m_picture->image.width()), m_xres) : 0.f;
}

float CLead::PictureHeight() const
{
    return m_picture ? PixelsToUnit(m_sizeUnit, float(m_picture->image.height()), m_yres) : 0.f;
}

// The lock covers the lookup, not the use of the result, so the caller has to know that the
// control lives on while it holds the pointer. Handles of detached pictures give null, as no
// control stands behind them.
const CLead* CLead::FromHandle(qint32 handle)
{
    Registry& r = registry();
    const std::lock_guard held(r.lock);
    auto it = r.controls.find(handle);
    return it != r.controls.end() ? it->second : nullptr;
}

bool PictureSizeLoadable(qint64 width, qint64 height)
{
    return orrinda::imaging::SizeAcceptable(width, height);
}

short CLead::PictureBits() const
{
    return m_picture ? short(m_picture->bits) : short(0);
}

bool CLead::PictureIsPartial() const
{
    return m_picture && m_picture->partial;
}

// 0 for no grey palette, 1 for the rising grey ramp, 2 for the same ramp reversed, 3 for greys in
// another order. Pictures above 8 bits give 0 even if all their pixels are grey, since only the
// palette is examined.
short CLead::IsGrayscale() const
{
    if (!m_picture || m_picture->bits > 8 || !PaletteIsGrey(m_picture->image))
        return 0;
    const QVector<QRgb> table = m_picture->image.colorTable();
    if (IsGreyRamp(m_picture->image))
        return 1;
    // Built as long as the picture's own table, so that a ramp of 16 entries is compared with 16
    // entries.
    QVector<QRgb> reversed = GreyRamp(int(table.size()));
    std::reverse(reversed.begin(), reversed.end());
    return table == reversed ? 2 : 3;
}

void CLead::SetXResolution(short dpi)
{
    m_xres = std::max<int>(dpi, 0);
}

void CLead::SetYResolution(short dpi)
{
    m_yres = std::max<int>(dpi, 0);
}

void CLead::SetBackColor(quint32 color)
{
    // Keeps the three colour bytes only. CreateBitmap fills new pictures with this colour.
    m_backColor = color & 0xFFFFFF;
    changed();
}

// ---- files and memory

void CLead::changed()
{
    m_view.Changed();
}

void CLead::progress(short percent)
{
    // Reported only when events are switched on and a handler is set.
    if (m_progressEvents && OnProgress)
        OnProgress(percent);
}

// Shared end of LoadFile and LoadMemory. Only a successful decode touches the picture; after a
// failure the former one stays with its handle and comments. Progress goes from 0 to 100 in both
// cases.
short CLead::loadBytes(const QByteArray& bytes, short bits, qint32 page, qint32 size)
{
    LoadRequest request;
    request.page = std::max(page, 1);
    request.bits = bits;
    request.minWidth = m_hintWidth;
    request.minHeight = m_hintHeight;
    // The hint serves a single load, so it is cleared before the decode, whatever that returns.
    m_hintWidth = m_hintHeight = 0;
    progress(0);
    Picture picture;
    FileInfo info;
    const short status = Decode(BytesOf(bytes, size), request, &picture, &info);
    if (status == kOk) {
        setPicture(picture, true);
        // Format and depth as the file had them; the picture's own depth may differ when `bits`
        // asked for another.
        m_loadedFormat = info.format;
        m_loadedBits = info.bits;
    }
    progress(100);
    return status;
}

short CLead::LoadFile(const QString& path, short bits, qint32 page, qint32)
{
    QByteArray bytes;
    qint64 total = 0;
    const short status = ReadPictureFile(path, 0, &bytes, &total);
    if (status != kOk) {
        // loadBytes is not reached on this path, so the hint is dropped here; otherwise it would
        // shrink some later, unrelated load.
        m_hintWidth = m_hintHeight = 0;
        return status;
    }
    return loadBytes(bytes, bits, page, -1);
}

short CLead::LoadMemory(const QByteArray& block, short bits, qint32 page, qint32, qint32 size)
{
    if (block.isEmpty()) {
        m_hintWidth = m_hintHeight = 0;
        return kErrInvalidParameter;
    }
    // A size of 0 or less stands for the whole block, which BytesOf expects as a negative number.
    return loadBytes(block, bits, page, size <= 0 ? -1 : size);
}

void CLead::SetLoadSizeHint(int minWidth, int minHeight)
{
    // Kept for the next load only; negative values become 0.
    m_hintWidth = std::max(minWidth, 0);
    m_hintHeight = std::max(minHeight, 0);
}

short CLead::EncodePicture(short format, short bits, short quality, QByteArray* out) const
{
    if (!m_picture)
        return kErrNoBitmap;
    SaveRequest request;
    request.format = format;
    request.bits = bits;
    request.quality = quality;
    request.comments = m_comments;
    // A copy that shares the pixels, made so that the control's current resolution can be written
    // in while the method stays const.
    Picture picture = *m_picture;
    picture.xres = m_xres;
    picture.yres = m_yres;
    return Encode(picture, request, out);
}

// Writes a work file in the target's own folder and renames it over the target at the end. The
// rename stays within one file system and replaces the name in one step, so a failure before it
// leaves the old file as it was.
short CLead::WriteFileReplacing(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return kErrFileOpen;
    const QFileInfo target(path);
    const QByteArray dir = QFile::encodeName(target.absolutePath());
    const QByteArray name = QFile::encodeName(path);
    QByteArray temp;
    int fd = -1;
    // O_EXCL refuses a name already in use, so another writer's work file is never opened. Only
    // that case is tried again, with a new name and at most 16 times; other errors end the save at
    // once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = dir + '/' + MarkedWorkName(QByteArrayLiteral(".orrinda-save-"));
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return statusFromErrno(errno);
    }
    if (fd < 0)
        return kErrFileWrite;
    // Held while it is written: the folder check removes only the work files
    // whose writer is gone.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        // write may take only part of the data or be interrupted by a signal: the loop goes on
        // from where it stopped, and EINTR is no error.
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved before close and unlink, either of which may set errno anew.
            const int err = errno;
            ::close(fd);
            ::unlink(temp.constData());
            return statusFromErrno(err);
        }
        p += n;
        left -= n;
    }
    struct stat old {
    };
    if (::stat(name.constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777); // a replaced file keeps its permissions
    // The data has to be on disk before the rename, or a power cut could leave the target's name
    // on an incomplete file. close is checked too, since some file systems report a failed write
    // only there.
    if (::fdatasync(fd) != 0 || ::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return statusFromErrno(err);
    }
    if (::rename(temp.constData(), name.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return statusFromErrno(err);
    }
    return kOk;
}

short CLead::SaveFile(const QString& path, short format, short bits, short quality, qint32 pageMode)
{
    // Only page mode 0 is supported.
    if (pageMode != 0)
        return kErrInvalidParameter;
    progress(0);
    QByteArray bytes;
    // Encoded completely in memory first, so a picture that cannot be encoded never touches the
    // disk.
    short status = EncodePicture(format, bits, quality, &bytes);
    if (status == kOk)
        status = WriteFileReplacing(path, bytes);
    progress(100);
    return status;
}

// *block and *size are written only on success; `size` may be null.
short CLead::SaveMemory(QByteArray* block, short format, short bits, short quality, qint32* size)
{
    if (!block)
        return kErrInvalidParameter;
    QByteArray bytes;
    const short status = EncodePicture(format, bits, quality, &bytes);
    if (status != kOk)
        return status;
    // The length is handed out as a qint32, so a longer result is refused instead of being cut.
    if (bytes.size() > INT32_MAX)
        return kErrImageTooLarge;
    *block = bytes;
    if (size)
        *size = qint32(bytes.size());
    return kOk;
}

// Returns one comment field of a file, or an invalid QVariant when the file or the field is
// missing. The fields of the last file are kept, and path, size and modification time together
// decide whether they still hold, so asking for several numbers in a row reads the file once.
QVariant CLead::ReadComment(const QString& path, qint32, short number)
{
    const QFileInfo fi(path);
    if (!fi.isFile())
        return QVariant();
    const qint64 stamp = fi.lastModified().toMSecsSinceEpoch();
    if (path != m_commentFile || fi.size() != m_commentFileSize || stamp != m_commentFileTime) {
        QByteArray bytes;
        qint64 total = 0;
        // Emptied before the read, so that a failure leaves no fields of the former file under a
        // matching path.
        m_commentFileFields.clear();
        m_commentFile.clear();
        if (ReadPictureFile(path, 0, &bytes, &total) != kOk)
            return QVariant();
        m_commentFileFields = ReadCommentFields(BytesOf(bytes));
        m_commentFile = path;
        m_commentFileSize = fi.size();
        // The time from before the read: if the file is rewritten meanwhile, its newer time no
        // longer matches and the next call reads it again.
        m_commentFileTime = stamp;
    }
    const auto it = m_commentFileFields.find(number);
    return it == m_commentFileFields.end() ? QVariant() : it->second;
}

// Fills the cache of ReadComment from bytes the caller has already read. The size and time are
// taken from the disk now, so the contents must be those the file has at this moment.
void CLead::PreloadComments(const QString& path, const QByteArray& contents)
{
    const QFileInfo fi(path);
    m_commentFileFields = ReadCommentFields(BytesOf(contents));
    m_commentFile = path;
    m_commentFileSize = fi.size();
    m_commentFileTime = fi.lastModified().toMSecsSinceEpoch();
}

void CLead::SetComment(short number, const QVariant& value)
{
    // An invalid or null value removes the field, so that nothing is saved under its number.
    if (!value.isValid() || value.isNull())
        m_comments.erase(number);
    else
        m_comments[number] = value;
}

QVariant CLead::Comment(short number) const
{
    const auto it = m_comments.find(number);
    return it == m_comments.end() ? QVariant() : it->second;
}

// ---- region

qint32 CLead::RegionBitmap() const
{
    if (!m_picture || !m_region.HasRegion())
        return 0;
    // The region may reach beyond the picture; only the part inside it counts, and none at all
    // gives handle 0.
    const QRect r = pixelRect(m_region.Rect(), m_picture->image);
    if (r.isEmpty())
        return 0;
    Picture part = cropped(*m_picture, r);
    part.xres = m_xres;
    part.yres = m_yres;
    if (part.isNull())
        return 0;
    // Locked only now: the pixels are already copied, so other controls do not wait for that.
    Registry& reg = registry();
    const std::lock_guard held(reg.lock);
    const qint32 h = reg.take();
    // The registry owns the part from here on, until the handle is passed to SetPictureHandle or
    // DeletePictureHandle.
    reg.detached[h] = part;
    return h;
}

// ---- changes

short CLead::Trim(float left, float top, float width, float height)
{
    if (!m_picture)
        return kErrNoBitmap;
    // Taken as pixels, without the unit conversion that ResizePicture does.
    const QRect r = pixelRect(QRectF(left, top, width, height), m_picture->image);
    if (r.isEmpty() || !(width > 0) || !(height > 0))
        return kErrInvalidParameter;
    const Picture part = cropped(*m_picture, r);
    if (part.isNull())
        return kErrNoMemory;
    setPicture(part, false);
    // The region was given in coordinates of the uncut picture and would now mark something else.
    m_region.reset();
    return kOk;
}

// Scales to a size given in the control's unit. Flags and depth choose the way: the reduced copy
// for display, nearest pixel without resampling, or smooth scaling, which for a palette picture
// goes through 32 bits and back.
short CLead::ResizePicture(float width, float height, short flags)
{
    if (!m_picture)
        return kErrNoBitmap;
    width = UnitToPixels(m_sizeUnit, width, m_xres);
    height = UnitToPixels(m_sizeUnit, height, m_yres);
    // Fractions of a pixel are dropped: 100.9 becomes 100.
    const qint64 w = qint64(width), h = qint64(height);
    if (w < 1 || h < 1 || !std::isfinite(width) || !std::isfinite(height))
        return kErrInvalidParameter;
    if (!SizeAcceptable(w, h))
        return kErrImageTooLarge;
    const Picture& p = *m_picture;
    Picture out;
    // The display flag implies resampling, so a palette picture or one with alpha, which the
    // display branch below does not take, is still scaled smoothly.
    const bool resample = (flags & (IMG_RESIZE_RESAMPLE | 4 | IMG_RESIZE_DISPLAY)) != 0;
    const bool display = (flags & IMG_RESIZE_DISPLAY) != 0 && p.bits > 8 && !p.image.hasAlphaChannel();
    if (display) {
        out = MakePicture(ReducedCopy(p.image, p.image.rect(), QSize(int(w), int(h))), p.bits);
    } else if (!resample && p.bits <= 8) {
        // Copies palette indexes instead of colours, so the palette stays exactly as it is and no
        // mixed colours arise.
        const Picture wide = MakePicture(p.image, 8);
        QImage dst(int(w), int(h), QImage::Format_Indexed8);
        if (dst.isNull())
            return kErrNoMemory;
        dst.setColorTable(wide.image.colorTable());
        const int sw = wide.image.width(), sh = wide.image.height();
        for (int y = 0; y < h; ++y) {
            // The nearest source row: from 100 rows to 40, row 39 reads row 97. The result stays
            // below sh because y is below h, and the 64-bit product keeps large pictures from
            // overflowing; the columns follow the same rule.
            const uchar* s = wide.image.constScanLine(int(qint64(y) * sh / h));
            uchar* d = dst.scanLine(y);
            for (int x = 0; x < w; ++x)
                d[x] = s[qint64(x) * sw / w];
        }
        out = MakePicture(dst, p.bits);
    } else if (!resample) {
        out = MakePicture(
            p.image.scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::FastTransformation), p.bits);
    } else if (p.bits <= 8) {
        // Indexes cannot be averaged, so smooth scaling needs real colours first.
        const QImage scaled
            = ToRgb32(p).scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // A grey picture is made grey again directly; a coloured one is brought back to the form
        // of the original.
        out = IsGrayscale() ? ToGrey(MakePicture(scaled, 32)) : FromRgb32Like(scaled, p);
        // The conversion back may end at another depth than the picture had, so the original one
        // is restored.
        if (out.bits != p.bits)
            out = MakePicture(out.image, p.bits);
    } else {
        // Qt resamples in 32 bits: a picture held otherwise is converted first, or
        // the scaling converts it through a second whole copy on its own.
        const QImage wide = p.image.hasAlphaChannel() ? p.image : ToRgb32(p);
        out = MakePicture(
            wide.scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation), p.bits);
    }
    if (out.isNull())
        return kErrNoMemory;
    setPicture(out, false);
    m_region.reset();
    return kOk;
}

// Turns by hundredths of a degree. Quarter turns only rearrange pixels; other angles are drawn
// anew through 32 bits, with `fill` showing where no source pixel lands.
short CLead::Rotate(qint32 angle, short flags, quint32 fill)
{
    if (!m_picture)
        return kErrNoBitmap;
    // Brings any angle into 0 to 35999: -9000 becomes 27000, that is three quarter turns.
    const qint32 a = ((angle % 36000) + 36000) % 36000;
    Picture out;
    if (a % 9000 == 0) {
        out = Transformed(*m_picture, a / 9000, false);
        // After one or three quarter turns width and height have changed places, and their
        // resolutions must follow.
        if ((a / 9000) % 2)
            std::swap(m_xres, m_yres);
    } else {
        const QImage src = ToRgb32(*m_picture);
        const double degrees = a / 100.0;
        QTransform t;
        t.rotate(degrees);
        QSize size = src.size();
        // Grows to the box around the turned picture, so 100 x 100 at 45 degrees becomes 142 x
        // 142. Without the flag the size stays and the corners are cut off.
        if (flags & IMG_ROTATE_GROW)
            size = t.mapRect(QRectF(0, 0, src.width(), src.height())).toAlignedRect().size();
        if (!SizeAcceptable(size.width(), size.height()))
            return kErrImageTooLarge;
        QImage dst(size, QImage::Format_RGB32);
        if (dst.isNull())
            return kErrNoMemory;
        dst.fill(ColorOfRef(fill));
        QPainter painter(&dst);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, (flags & IMG_ROTATE_SMOOTH) != 0);
        // The origin goes to the middle of the result and the source is drawn centred on it, which
        // makes the turn one about the picture's centre. The order matters: rotating before the
        // move would shift the picture along a turned axis.
        painter.translate(dst.width() / 2.0, dst.height() / 2.0);
        painter.rotate(degrees);
        painter.drawImage(QPointF(-src.width() / 2.0, -src.height() / 2.0), src);
        painter.end();
        out = FromRgb32Like(dst, *m_picture);
    }
    if (out.isNull())
        return kErrNoMemory;
    setPicture(out, false);
    m_region.reset();
    return kOk;
}

short CLead::Flip()
{
    if (!m_picture)
        return kErrNoBitmap;
    // The size does not change, so the region is left where it was.
    setPicture(FlippedVertically(*m_picture), false);
    return kOk;
}

short CLead::ApplyOrientation(int orientation)
{
    if (!m_picture)
        return kErrNoBitmap;
    // 1 means already upright, and values out of range are treated alike: nothing is done and the
    // call succeeds.
    if (orientation < 2 || orientation > 8)
        return kOk;
    const Picture turned = Oriented(*m_picture, orientation);
    if (turned.isNull())
        return kErrNoMemory;
    // Done only after the turn has succeeded, so a failure leaves the resolution matching the
    // picture.
    if (OrientationSwapsSides(orientation))
        std::swap(m_xres, m_yres);
    setPicture(turned, false);
    return kOk;
}

short CLead::ConvertToGrey(short bits)
{
    if (!m_picture)
        return kErrNoBitmap;
    // 8 bits is the only depth of grey on offer.
    if (bits != 8)
        return kErrBitsNotSupported;
    const Picture grey = ToGrey(*m_picture);
    if (grey.isNull())
        return kErrNoMemory;
    setPicture(grey, false);
    return kOk;
}

// Works on the held picture where it can. Without a region a palette picture has only its palette
// inverted, and the others all their pixels; with a region the pixels inside are changed in place
// for the two plain colour formats, and through a 32-bit copy otherwise.
short CLead::InvertColors()
{
    if (!m_picture)
        return kErrNoBitmap;
    Picture& p = *m_picture;
    if (!m_region.HasRegion()) {
        if (p.bits <= 8) {
            QVector<QRgb> table = p.image.colorTable();
            // Changing the entries inverts every pixel that uses them while the indexes stay
            // untouched. It would not do for a region, since pixels outside share the same
            // entries.
            for (QRgb& c : table)
                c = qRgba(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c), qAlpha(c));
            p.image.setColorTable(table);
        } else {
            p.image.invertPixels(QImage::InvertRgb);
        }
        // The pixels were changed without setPicture, so the view has to be told here.
        changed();
        return kOk;
    }
    const QImage::Format held = p.image.format();
    if (held == QImage::Format_RGB888 || held == QImage::Format_RGB32) {
        // Inverted where the picture holds it: a picture shared with another
        // control (the undo level) is copied once at its own depth, never
        // converted as a whole.
        const QRect r = pixelRect(m_region.Rect(), p.image);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uchar* line = p.image.scanLine(y);
            if (held == QImage::Format_RGB888) {
                // Walks bytes, three to a pixel. right() is the last column inside, hence the + 1:
                // columns 2 to 4 are bytes 6 to 14.
                for (int i = r.left() * 3; i < (r.right() + 1) * 3; ++i)
                    line[i] = uchar(255 - line[i]);
            } else {
                QRgb* pixels = reinterpret_cast<QRgb*>(line);
                // Flipping the low 24 bits equals 255 minus each channel and leaves the top byte
                // alone.
                for (int x = r.left(); x <= r.right(); ++x)
                    pixels[x] ^= 0x00FFFFFFu;
            }
        }
        changed();
        return kOk;
    }
    QImage work = ToArgb32(p).copy();
    const QRect r = pixelRect(m_region.Rect(), work);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(work.scanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            line[x]
                = qRgba(255 - qRed(line[x]), 255 - qGreen(line[x]), 255 - qBlue(line[x]), qAlpha(line[x]));
    }
    // Remembered because setPicture clears the region when it has to register a handle.
    const QRectF keep = m_region.Rect();
    setPicture(FromRgb32Like(work, p), false);
    m_region.reset(keep);
    return kOk;
}

// Replaces each tile by its mean colour, over the region or else the whole picture. The tiles are
// counted from the area's own corner, not from the picture's.
short CLead::Mosaic(short tileSize)
{
    if (!m_picture)
        return kErrNoBitmap;
    if (tileSize < 1)
        return kErrInvalidParameter;
    QImage work = ToArgb32(*m_picture).copy();
    const QRect area = m_region.HasRegion() ? pixelRect(m_region.Rect(), work) : work.rect();
    for (int ty = area.top(); ty <= area.bottom(); ty += tileSize) {
        for (int tx = area.left(); tx <= area.right(); tx += tileSize) {
            // The last tiles are cut at the area's edge: 10 columns with tile size 4 give columns
            // 0 to 3, 4 to 7 and 8 to 9. Each tile holds at least one pixel, so n is not 0 in the
            // division below.
            const int x1 = std::min(tx + tileSize - 1, area.right());
            const int y1 = std::min(ty + tileSize - 1, area.bottom());
            qint64 r = 0, g = 0, b = 0, n = 0;
            for (int y = ty; y <= y1; ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(work.constScanLine(y));
                for (int x = tx; x <= x1; ++x, ++n) {
                    r += qRed(line[x]);
                    g += qGreen(line[x]);
                    b += qBlue(line[x]);
                }
            }
            const QRgb c = qRgb(int(r / n), int(g / n), int(b / n));
            for (int y = ty; y <= y1; ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(work.scanLine(y));
                // Only the colour is replaced; each pixel keeps its own alpha.
                for (int x = tx; x <= x1; ++x)
                    line[x] = (line[x] & 0xFF000000u) | (c & 0x00FFFFFFu);
            }
        }
    }
    const QRectF keep = m_region.Rect();
    setPicture(FromRgb32Like(work, *m_picture), false);
    m_region.reset(keep);
    return kOk;
}

// Changes the depth. Above 8 bits the palette, dither and colour count play no part; up to 8 bits
// a given palette comes first, then a reduced number of colours, then the plain conversion.
short CLead::SetColorResolution(short bits, short paletteFlags, short ditherFlags, short colors)
{
    if (!m_picture)
        return kErrNoBitmap;
    if (!((bits >= 1 && bits <= 8) || bits == 16 || bits == 24 || bits == 32))
        return kErrInvalidParameter;
    const bool dither = ditherFlags != 0;
    Picture out;
    if (bits > 8) {
        out = ConvertDepth(*m_picture, bits, nullptr, false);
    } else if (paletteFlags & IMG_PALETTE_GIVEN) {
        // As many entries as asked for, but no more than the depth can index: at 4 bits, 20
        // becomes 16, and 0 also means 16.
        const int n = colors > 0 ? std::min<int>(colors, 1 << bits) : 1 << bits;
        QVector<QRgb> palette;
        for (int i = 0; i < n; ++i)
            palette << RgbOfRef(m_givenPalette[size_t(i)]);
        out = ConvertDepth(*m_picture, bits, &palette, dither);
    } else if (colors > 1 && colors < (1 << bits)
        && !(m_picture->bits <= 8 && m_picture->image.colorCount() <= colors)) {
        // Reached when fewer colours are wanted than the depth holds, such as 100 at 8 bits. A
        // palette picture that already has no more than that many is left to the plain conversion,
        // which spares it the quantiser.
        const QImage quantised = MagickQuantize(ToRgb32(*m_picture), colors, dither);
        out = MakePicture(quantised, bits);
    } else {
        out = ConvertDepth(*m_picture, bits, nullptr, dither);
    }
    if (out.isNull())
        return kErrNoMemory;
    setPicture(out, false);
    return kOk;
}

// Sets a colour of the palette that SetColorResolution uses with IMG_PALETTE_GIVEN; the picture
// itself is not changed. Indexes outside 0 to 255 are ignored.
void CLead::SetPaletteEntry(short index, quint32 color)
{
    if (index >= 0 && index < 256)
        m_givenPalette[size_t(index)] = color & 0xFFFFFF;
}

quint32 CLead::PaletteEntry(short index) const
{
    return index >= 0 && index < 256 ? m_givenPalette[size_t(index)] : 0;
}

// Makes an empty picture in the background colour, sized in the control's unit. It replaces the
// held one as a new picture, but keeps the control's resolution.
short CLead::CreateBitmap(float width, float height, short bits)
{
    width = UnitToPixels(m_sizeUnit, width, m_xres);
    height = UnitToPixels(m_sizeUnit, height, m_yres);
    const qint64 w = qint64(width), h = qint64(height);
    if (!((bits >= 1 && bits <= 8) || bits == 16 || bits == 24 || bits == 32) || w < 1 || h < 1)
        return kErrInvalidParameter;
    if (!SizeAcceptable(w, h))
        return kErrImageTooLarge;
    Picture p;
    if (bits <= 8) {
        QImage image(int(w), int(h), QImage::Format_Indexed8);
        if (image.isNull())
            return kErrNoMemory;
        // The palette starts with this single entry, to which all pixels point, and so leaves room
        // for Fill to add colours.
        image.setColorTable({RgbOfRef(m_backColor)});
        image.fill(0u);
        p = MakePicture(image, bits);
    } else {
        QImage image(int(w), int(h), QImage::Format_RGB32);
        if (image.isNull())
            return kErrNoMemory;
        image.fill(ColorOfRef(m_backColor));
        p = MakePicture(image, bits);
    }
    if (p.isNull())
        return kErrNoMemory;
    // setPicture takes the control's resolution from a fresh picture, so without these two lines
    // the present one would be lost.
    p.xres = m_xres;
    p.yres = m_yres;
    setPicture(p, true);
    m_loadedFormat = m_loadedBits = 0;
    return kOk;
}

short CLead::Fill(quint32 color)
{
    if (!m_picture)
        return kErrNoBitmap;
    // Painted on a copy in 32 bits, since QPainter cannot draw on a palette image.
    QImage work = ToArgb32(*m_picture).copy();
    const QRect area = m_region.HasRegion() ? pixelRect(m_region.Rect(), work) : work.rect();
    QPainter painter(&work);
    painter.fillRect(area, ColorOfRef(color));
    painter.end();
    const QRectF keep = m_region.Rect();
    Picture out = m_picture->bits > 8 ? FromRgb32Like(work, *m_picture) : Picture();
    if (m_picture->bits <= 8) {
        // A palette picture takes the colour into its palette when there is room.
        QVector<QRgb> table = m_picture->image.colorTable();
        // A 4-bit picture with 10 entries takes the new colour as its eleventh; with all 16 in
        // use, the fill has to make do with the colours there are.
        if (!table.contains(RgbOfRef(color)) && table.size() < (1 << m_picture->bits)) {
            // The entry is added in the 8-bit form and the depth put back afterwards. The result
            // serves only as the pattern to which the painted pixels are converted.
            Picture widened = MakePicture(m_picture->image, 8);
            QVector<QRgb> t = widened.image.colorTable();
            t << RgbOfRef(color);
            widened.image.setColorTable(t);
            widened.bits = m_picture->bits;
            out = FromRgb32Like(work, MakePicture(widened.image, m_picture->bits));
        } else {
            out = FromRgb32Like(work, *m_picture);
        }
    }
    if (out.isNull())
        return kErrNoMemory;
    setPicture(out, false);
    m_region.reset(keep);
    return kOk;
}

QByteArray CLead::GetDIB() const
{
    if (!m_picture)
        return QByteArray();
    Picture p = *m_picture;
    p.xres = m_xres;
    p.yres = m_yres;
    QByteArray dib;
    // Empty without a picture and also when the encoding fails.
    return BmpEncode(p, 6, true, &dib) == kOk ? dib : QByteArray();
}

short CLead::SetDIB(const QByteArray& dib)
{
    Picture p;
    const short status = BmpDecode(BytesOf(dib), true, &p);
    // The block is decoded aside first, so one that cannot be read leaves the current picture in
    // place.
    if (status != kOk)
        return status;
    setPicture(p, true);
    m_loadedFormat = m_loadedBits = 0;
    return kOk;
}

QImage CLead::ToImage() const
{
    return m_picture ? ToRgb32(*m_picture) : QImage();
}

QImage CLead::PictureImage() const
{
    // The image in the format it is held in. QImage shares its pixels until one side writes, so
    // this copies none.
    return m_picture ? m_picture->image : QImage();
}

short CLead::SetImage(const QImage& image)
{
    if (image.isNull())
        return kErrInvalidParameter;
    Picture p;
    p.image = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    if (p.image.isNull())
        return kErrNoMemory;
    p.bits = 32;
    // A QImage is taken here without its own resolution: the control's present one is carried
    // over, where SetImage24 gets it from its caller.
    p.xres = m_xres;
    p.yres = m_yres;
    setPicture(p, true);
    m_loadedFormat = m_loadedBits = 0;
    return kOk;
}

short CLead::SetImage24(const QImage& rgb888, int xres, int yres)
{
    if (rgb888.isNull() || rgb888.format() != QImage::Format_RGB888)
        return kErrInvalidParameter;
    Picture p;
    // Held as it comes, sharing the caller's pixels, with no conversion to 32 bits.
    p.image = rgb888;
    p.bits = 24;
    p.xres = std::max(xres, 0);
    p.yres = std::max(yres, 0);
    setPicture(p, true);
    m_loadedFormat = m_loadedBits = 0;
    return kOk;
}

// Opens a painter on a 32-bit working image. The picture itself changes only in ReleaseBitmapDC;
// until then, repeated calls return the same painter, which the control owns and the caller must
// not delete.
QPainter* CLead::GetBitmapDC()
{
    if (!m_picture)
        return nullptr;
    if (m_dcPainter)
        return m_dcPainter.get();
    // The painter detaches the image when it still shares the picture's pixels;
    // a converted picture is drawn on as it is, without a second copy.
    m_dcImage = std::make_unique<QImage>(ToArgb32(*m_picture));
    m_dcPainter = std::make_unique<QPainter>(m_dcImage.get());
    return m_dcPainter.get();
}

short CLead::ReleaseBitmapDC()
{
    if (!m_dcPainter || !m_picture)
        return kErrInvalidParameter;
    // Ended before the image is read, so that all drawing has reached it and the image is no
    // longer in use.
    m_dcPainter->end();
    m_dcPainter.reset();
    const QImage drawn = *m_dcImage;
    m_dcImage.reset();
    // Brings the drawing back to the picture's own depth; a failure leaves the picture unchanged
    // and the drawing is gone.
    const Picture out = FromRgb32Like(drawn, *m_picture);
    if (out.isNull())
        return kErrNoMemory;
    const QRectF keep = m_region.Rect();
    setPicture(out, false);
    m_region.reset(keep);
    return kOk;
}

short CLead::CopyToClipboard(short flags)
{
    // The clipboard belongs to the GUI application and cannot be reached from a run without one.
    if (!HasGuiApplication())
        return kErrInvalidParameter;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (flags & IMG_COPY_EMPTY)
        clipboard->clear();
    if (flags & (IMG_COPY_DIB | IMG_COPY_BITMAP)) {
        if (!m_picture)
            return kErrNoBitmap;
        clipboard->setImage(ToArgb32(*m_picture));
    }
    return kOk;
}

short CLead::paintOnPicture(const std::function<void(QPainter&)>& draw)
{
    // Opens, draws and releases in one go. A painter the caller already had from GetBitmapDC is
    // used and closed along with it.
    QPainter* painter = GetBitmapDC();
    if (!painter)
        return kErrNoBitmap;
    // Hard edges keep the drawn colours pure, where smoothing would add mixed shades that a
    // palette picture may lack.
    painter->setRenderHint(QPainter::Antialiasing, false);
    draw(*painter);
    return ReleaseBitmapDC();
}

// ---- correction

namespace {

// How many bands of rows a picture is worked in: one for a small picture,
// else one per core (at most eight).
int BandCount(int height, qint64 pixels)
{
    // Below 2^20 pixels, about a megapixel, starting threads would cost more than it saves.
    if (pixels < (qint64(1) << 20))
        return 1;
    // hardware_concurrency may return 0 when the number is unknown, which the clamp turns into 1.
    // There are never more bands than rows.
    return std::clamp(int(std::thread::hardware_concurrency()), 1, std::min(8, std::max(1, height)));
}

// Runs work(first row, end row, band) over the bands of the rows, each band on
// a thread of its own. Each band's result is its own, so the result never
// depends on the number of bands.
template <class Work> void ForRowBands(int height, int bands, Work&& work)
{
    // The bounds meet without gap or overlap and end at the height: 10 rows in 3 bands start at 0,
    // 3 and 6, and the last ends at 10.
    auto rows = [height, bands](int band) { return int(qint64(height) * band / bands); };
    std::vector<std::thread> pool;
    pool.reserve(size_t(std::max(0, bands - 1)));
    for (int t = 1; t < bands; ++t)
        pool.emplace_back([&work, &rows, t] { work(rows(t), rows(t + 1), t); });
    // The calling thread does the first band itself. The others are joined before the return, as
    // they hold references to `work` and `rows` on this stack.
    work(rows(0), rows(1), 0);
    for (std::thread& thread : pool)
        thread.join();
}

// Applies a colour mapping to every pixel, or to the palette of a palette picture.
template <class Map> Picture mapColours(const Picture& p, Map&& f)
{
    // `f` takes and returns one colour. It is called from several threads at once for a 24-bit
    // picture, so it must not change anything it shares.
    Picture out = p;
    if (p.bits <= 8) {
        QVector<QRgb> table = p.image.colorTable();
        // The mapping supplies the colour only; the alpha of the entry is kept.
        for (QRgb& c : table)
            c = (f(c) & 0x00FFFFFFu) | (c & 0xFF000000u);
        out.image.setColorTable(table);
        return out;
    }
    if (p.image.format() == QImage::Format_RGB888) {
        // In the picture's own rows, in bands: a camera picture converted to
        // 32 bits and back costs more than the mapping.
        uchar* const base = out.image.bits(); // the one copy of the pixels
        if (!base)
            return Picture();
        // Rows are padded to a multiple of four bytes, so they are stepped by the stride and not
        // by three times the width: 5 pixels take 15 bytes in a row of 16.
        const qsizetype stride = out.image.bytesPerLine();
        const int w = out.image.width(), h = out.image.height();
        ForRowBands(h, BandCount(h, qint64(w) * h), [&](int y0, int y1, int) {
            for (int y = y0; y < y1; ++y) {
                uchar* px = base + stride * y;
                for (int x = 0; x < w; ++x, px += 3) {
                    const QRgb c = f(qRgb(px[0], px[1], px[2]));
                    px[0] = uchar(qRed(c));
                    px[1] = uchar(qGreen(c));
                    px[2] = uchar(qBlue(c));
                }
            }
        });
        return out;
    }
    QImage work = ToArgb32(p).copy();
    for (int y = 0; y < work.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(work.scanLine(y));
        for (int x = 0; x < work.width(); ++x)
            line[x] = (f(line[x]) & 0x00FFFFFFu) | (line[x] & 0xFF000000u);
    }
    return FromRgb32Like(work, p);
}

} // namespace

namespace {

// The counts of one picture: the luminance (30 % red, 59 % green, 11 % blue),
// then red, green and blue.
using Histograms = std::array<std::array<qint32, 256>, 4>;

inline int LuminanceOf(int r, int g, int b)
{
    // The weights add up to 100, so the result stays within 0 to 255 and can index the counts.
    // Fractions are dropped: (200, 100, 50) gives 12450 / 100 = 124.
    return (30 * r + 59 * g + 11 * b) / 100;
}

// All four counts in one pass over the picture as it is held: a correction
// asks for several channels of the same picture in a row.
Histograms CountHistograms(const Picture& picture)
{
    const QImage& image = picture.image;
    const int w = image.width(), h = image.height();
    const qint64 pixels = qint64(w) * h;
    const int bandCount = BandCount(h, pixels);
    // One set of counts per band, added up at the end, so the threads need no lock.
    std::vector<Histograms> bands(size_t(bandCount), Histograms{});
    auto add = [](Histograms& c, int r, int g, int b) {
        ++c[0][size_t(LuminanceOf(r, g, b))];
        ++c[1][size_t(r)];
        ++c[2][size_t(g)];
        ++c[3][size_t(b)];
    };
    if (image.format() == QImage::Format_RGB888) {
        ForRowBands(h, bandCount, [&](int y0, int y1, int band) {
            Histograms& c = bands[size_t(band)];
            for (int y = y0; y < y1; ++y) {
                const uchar* p = image.constScanLine(y);
                for (int x = 0; x < w; ++x, p += 3)
                    add(c, p[0], p[1], p[2]);
            }
        });
    } else if (image.format() == QImage::Format_Indexed8) {
        // Counted by palette index first, then by the entries' levels.
        std::vector<std::array<qint64, 256>> ofIndex(bands.size(), std::array<qint64, 256>{});
        ForRowBands(h, bandCount, [&](int y0, int y1, int band) {
            std::array<qint64, 256>& c = ofIndex[size_t(band)];
            for (int y = y0; y < y1; ++y) {
                const uchar* p = image.constScanLine(y);
                for (int x = 0; x < w; ++x)
                    ++c[p[x]];
            }
        });
        const QVector<QRgb> table = image.colorTable();
        Histograms& c = bands[0];
        for (int i = 0; i < 256; ++i) {
            qint64 n = 0;
            for (const auto& band : ofIndex)
                n += band[size_t(i)];
            if (n == 0)
                continue;
            const QRgb rgb = i < table.size() ? table[i] : 0; // an index past the table reads as black
            const int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
            // All pixels of an index have the same colour, so their number is added in one step
            // and the luminance is worked out once per entry instead of once per pixel.
            c[0][size_t(LuminanceOf(r, g, b))] += qint32(n);
            c[1][size_t(r)] += qint32(n);
            c[2][size_t(g)] += qint32(n);
            c[3][size_t(b)] += qint32(n);
        }
    } else {
        const QImage work = ToRgb32(picture);
        ForRowBands(h, bandCount, [&](int y0, int y1, int band) {
            Histograms& c = bands[size_t(band)];
            for (int y = y0; y < y1; ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(work.constScanLine(y));
                for (int x = 0; x < w; ++x)
                    add(c, qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
            }
        });
    }
    Histograms total = bands[0];
    for (size_t b = 1; b < bands.size(); ++b)
        for (size_t ch = 0; ch < 4; ++ch)
            for (size_t i = 0; i < 256; ++i)
                total[ch][i] += bands[b][ch][i];
    return total;
}

} // namespace

// Counts the levels of one channel for HistogramEntry. The channel number also indexes the four
// counts, so the channels must run in the order of Histograms: luminance, red, green, blue.
short CLead::ComputeHistogram(short channel)
{
    if (!m_picture)
        return kErrNoBitmap;
    if (channel < IMG_CHANNEL_ALL || channel > IMG_CHANNEL_BLUE)
        return kErrInvalidParameter;
    // The picture's key changes with every change of its pixels, so the four
    // counts of one pass serve every channel until the picture changes.
    const qint64 key = m_picture->image.cacheKey();
    // A null image has the key 0, which must not match a key that was never set.
    if (key == 0 || key != m_histogramKey) {
        const Histograms counts = CountHistograms(*m_picture);
        for (size_t ch = 0; ch < 4; ++ch)
            m_histograms[ch] = counts[ch];
        m_histogramKey = key;
    }
    m_histogram = m_histograms[size_t(channel)];
    return kOk;
}

qint32 CLead::HistogramEntry(int level) const
{
    // Refers to the channel of the last ComputeHistogram, even if the picture has changed since.
    return level >= 0 && level < 256 ? m_histogram[size_t(level)] : 0;
}

void CLead::SetRemapTable(int level, short value)
{
    // Clamped here, so ApplyRemapTable can use the values as bytes and colour levels without
    // testing them.
    if (level >= 0 && level < 256)
        m_remap[size_t(level)] = short(std::clamp<int>(value, 0, 255));
}

short CLead::RemapTable(int level) const
{
    return level >= 0 && level < 256 ? m_remap[size_t(level)] : 0;
}

// Sends one channel, or all three, through the remap table. The table stays set afterwards, so a
// second call applies it once more to the result.
short CLead::ApplyRemapTable(short channel)
{
    if (!m_picture)
        return kErrNoBitmap;
    if (channel < IMG_CHANNEL_ALL || channel > IMG_CHANNEL_BLUE)
        return kErrInvalidParameter;
    const auto table = m_remap;
    if (m_picture->image.format() == QImage::Format_RGB888) {
        // Row by row in place of a converted copy, as the histogram is read;
        // a channel left alone maps through the identity.
        std::array<std::array<uchar, 256>, 3> lut{};
        for (size_t c = 0; c < 3; ++c) {
            // The three tables stand in the order red, green, blue, the same as the bytes of a
            // pixel.
            const bool mapped = channel == IMG_CHANNEL_ALL || channel == short(IMG_CHANNEL_RED + int(c));
            for (size_t i = 0; i < 256; ++i)
                lut[c][i] = uchar(mapped ? table[i] : short(i));
        }
        // The picture is taken out and put back: its pixels are copied only
        // when another control shares them.
        Picture out = std::move(*m_picture);
        QImage& image = out.image;
        uchar* const base = image.bits(); // once: the bands share no detach
        // The picture was moved out above, so it has to go back before the error return.
        if (!base) {
            *m_picture = std::move(out);
            return kErrNoMemory;
        }
        const qsizetype stride = image.bytesPerLine();
        const int w = image.width(), h = image.height();
        ForRowBands(h, BandCount(h, qint64(w) * h), [&](int y0, int y1, int) {
            const auto& r = lut[0];
            const auto& g = lut[1];
            const auto& b = lut[2];
            for (int y = y0; y < y1; ++y) {
                uchar* p = base + stride * y;
                for (int x = 0; x < w; ++x, p += 3) {
                    p[0] = r[p[0]];
                    p[1] = g[p[1]];
                    p[2] = b[p[2]];
                }
            }
        });
        // Puts the changed picture back into the Picture emptied by the move; handle, region and
        // comments stay.
        setPicture(out, false);
        return kOk;
    }
    const Picture out = mapColours(*m_picture, [&](QRgb c) {
        // The same mapping for pictures held otherwise; with a palette picture it runs over the
        // entries and not the pixels.
        int r = qRed(c), g = qGreen(c), b = qBlue(c);
        if (channel == IMG_CHANNEL_ALL || channel == IMG_CHANNEL_RED)
            r = table[size_t(r)];
        if (channel == IMG_CHANNEL_ALL || channel == IMG_CHANNEL_GREEN)
            g = table[size_t(g)];
        if (channel == IMG_CHANNEL_ALL || channel == IMG_CHANNEL_BLUE)
            b = table[size_t(b)];
        return qRgb(r, g, b);
    });
    if (out.isNull())
        return kErrNoMemory;
    setPicture(out, false);
    return kOk;
}

short CLead::Contrast(short change)
{
    if (!m_picture)
        return kErrNoBitmap;
    const int v = std::clamp<int>(change, -1000, 1000);
    // The spread about the mean: 0 gives 1, 500 about 1.98, 1000 gives 100, -500 gives 0.5 and
    // -1000 gives 0, which is one flat level. The factor 0.99 keeps the divisor above 0 at the
    // upper end.
    const double k = v >= 0 ? 1000.0 / (1000.0 - v * 0.99) : (1000.0 + v) / 1000.0;
    // The levels spread from the picture's own mean brightness, not from
    // mid-grey: about mid-grey a dark photo's levels all fall below the pivot,
    // and more contrast would push the whole picture into black (and less
    // contrast with more brightness into one flat grey).
    const qint64 key = m_picture->image.cacheKey();
    // Shares the counts with ComputeHistogram, but leaves m_histogram alone, so HistogramEntry
    // goes on showing the channel last asked for.
    if (key == 0 || key != m_histogramKey) {
        const Histograms counts = CountHistograms(*m_picture);
        for (size_t ch = 0; ch < 4; ++ch)
            m_histograms[ch] = counts[ch];
        m_histogramKey = key;
    }
    qint64 pixels = 0, sum = 0;
    for (int i = 0; i < 256; ++i) {
        pixels += m_histograms[0][size_t(i)];
        sum += qint64(i) * m_histograms[0][size_t(i)];
    }
    const double pivot = pixels > 0 ? double(sum) / double(pixels) : 128.0;
    std::array<int, 256> lut{};
    // Worked out once per level and used for all three channels. With a mean of 100 and k = 2,
    // level 120 goes to 140 and level 40 to 0.
    for (int i = 0; i < 256; ++i)
        lut[size_t(i)] = clampByte(pivot + (i - pivot) * k);
    const Picture out = mapColours(*m_picture,
        [&](QRgb c) { return qRgb(lut[size_t(qRed(c))], lut[size_t(qGreen(c))], lut[size_t(qBlue(c))]); });
    if (out.isNull())
        return kErrNoMemory;
    setPicture(out, false);
    return kOk;
}

short CLead::Brightness(short change)
{
    if (!m_picture)
        return kErrNoBitmap;
    // From -255 to 255 levels, fractions dropped: 200 gives 51, and changes of less than 4 either
    // way give 0.
    const int shift = std::clamp<int>(change, -1000, 1000) * 255 / 1000;
    const Picture out = mapColours(*m_picture, [&](QRgb c) {
        return qRgb(std::clamp(qRed(c) + shift, 0, 255), std::clamp(qGreen(c) + shift, 0, 255),
            std::clamp(qBlue(c) + shift, 0, 255));
    });
    if (out.isNull())
        return kErrNoMemory;
    setPicture(out, false);
    return kOk;
}

short CLead::Saturation(short change)
{
    if (!m_picture)
        return kErrNoBitmap;
    // From 0, which leaves only the grey of equal luminance, through 1 for no change, to 2.
    const double k = 1.0 + std::clamp<int>(change, -1000, 1000) / 1000.0;
    const Picture out = mapColours(*m_picture, [&](QRgb c) {
        const double y = 0.30 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c);
        // Each channel moves away from or towards the luminance: (200, 100, 100) has y = 130, so k
        // = 2 gives 270, cut to 255, for red and 70 for the others.
        return qRgb(clampByte(y + (qRed(c) - y) * k), clampByte(y + (qGreen(c) - y) * k),
            clampByte(y + (qBlue(c) - y) * k));
    });
    if (out.isNull())
        return kErrNoMemory;
    setPicture(out, false);
    return kOk;
}

short CLead::Hue(short angle)
{
    if (!m_picture)
        return kErrNoBitmap;
    // A turn of the colour about the grey axis.
    const double a = std::clamp<int>(angle, -360, 360) * M_PI / 180.0;
    const double cs = std::cos(a), sn = std::sin(a);
    const double s3 = std::sqrt(1.0 / 3.0);
    // The three factors of each channel add up to 1, so greys stay as they are. At 120 degrees m0
    // and m1 are 0 and m2 is 1, and pure red becomes pure green.
    const double m0 = cs + (1 - cs) / 3, m1 = (1 - cs) / 3 - s3 * sn, m2 = (1 - cs) / 3 + s3 * sn;
    const Picture out = mapColours(*m_picture, [&](QRgb c) {
        const double r = qRed(c), g = qGreen(c), b = qBlue(c);
        return qRgb(clampByte(r * m0 + g * m1 + b * m2), clampByte(r * m2 + g * m0 + b * m1),
            clampByte(r * m1 + g * m2 + b * m0));
    });
    if (out.isNull())
        return kErrNoMemory;
    setPicture(out, false);
    return kOk;
}

// Compares each pixel with the mean of its 3 x 3 neighbourhood: a positive change pushes it away
// from the mean, a negative one draws it towards the mean.
short CLead::Sharpen(short change)
{
    if (!m_picture)
        return kErrNoBitmap;
    const double k = std::clamp<int>(change, -1000, 1000) / 1000.0;
    if (k == 0)
        return kOk;
    const QImage src = ToArgb32(*m_picture).convertToFormat(QImage::Format_RGB32);
    // Results go to a second image, because the neighbours still to come need the original pixels.
    QImage dst = src.copy();
    const int w = src.width(), h = src.height();
    for (int y = 0; y < h; ++y) {
        QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int sum[3] = {0, 0, 0}, n = 0;
            // At the borders the neighbourhood is cut to the picture, and n counts what is left: 4
            // pixels in a corner, 6 along an edge, 9 inside.
            for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, h - 1); ++yy) {
                const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(yy));
                for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, w - 1); ++xx, ++n) {
                    sum[0] += qRed(s[xx]);
                    sum[1] += qGreen(s[xx]);
                    sum[2] += qBlue(s[xx]);
                }
            }
            const QRgb c = reinterpret_cast<const QRgb*>(src.constScanLine(y))[x];
            const int own[3] = {qRed(c), qGreen(c), qBlue(c)};
            int v[3];
            for (int i = 0; i < 3; ++i) {
                const double blur = double(sum[i]) / n;
                // For a level of 100 with a mean of 90, k = 0.5 gives 100 + 10 * 0.5 * 4 = 120,
                // and k = -0.5 gives 95. At k = -1 the pixel becomes the mean itself.
                v[i] = k > 0 ? clampByte(own[i] + (own[i] - blur) * k * 4)
                             : clampByte(own[i] + (blur - own[i]) * -k);
            }
            d[x] = qRgb(v[0], v[1], v[2]);
        }
    }
    const Picture out = FromRgb32Like(dst, *m_picture);
    if (out.isNull())
        return kErrNoMemory;
    setPicture(out, false);
    return kOk;
}

short CLead::RemoveNoise(short size)
{
    if (!m_picture)
        return kErrNoBitmap;
    if (size < 1)
        return kErrInvalidParameter;
    // Filtered in 32 bits over the whole picture, whatever the region, and then brought back to
    // the picture's own depth.
    const QImage filtered = MagickMedian(ToRgb32(*m_picture), size);
    if (filtered.isNull())
        return kErrNoMemory;
    setPicture(FromRgb32Like(filtered.convertToFormat(QImage::Format_RGB32), *m_picture), false);
    return kOk;
}

short CLead::PaintFilter(short size)
{
    if (!m_picture)
        return kErrNoBitmap;
    if (size < 1)
        return kErrInvalidParameter;
    // Takes the same path as RemoveNoise with another filter; the region is neither used nor
    // cleared.
    const QImage filtered = MagickOilPaint(ToRgb32(*m_picture), size);
    if (filtered.isNull())
        return kErrNoMemory;
    setPicture(FromRgb32Like(filtered.convertToFormat(QImage::Format_RGB32), *m_picture), false);
    return kOk;
}
