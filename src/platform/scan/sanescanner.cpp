/*
 * Finds scanners, sets them up and reads pages from them through the lazily loaded SANE table.
 * EnsureSane must succeed before any other SANE call; ListScanners and SaneScanner::open see to
 * that themselves. The SaneScanner methods share m_handle and look options up by name through
 * findOption at each use, because setting one option may change which others are active.
 * capabilities reports what the device offers, apply turns the chosen settings into option values,
 * and ReadPage then collects the raw frames of one page, leaving their conversion to the caller.
 */
#include "platform/scan/sanescanner_p.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sane/saneopts.h>

namespace scan_detail {

namespace {

// Backends that ask for a user name and password get empty ones: the program
// keeps no scanner credentials, and nothing of the request is logged.
void NoCredentials(SANE_String_Const, SANE_Char* username, SANE_Char* password)
{
    username[0] = '\0';
    password[0] = '\0';
}

// Written only inside EnsureSane's call_once, which also makes the value visible to every thread
// that passes through it.
bool g_saneReady = false;

// True when any of the words occurs anywhere in the text, whatever the case: "Color" and "24bit
// Color" both match "color".
bool contains(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (text.contains(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

// The first outcome stands for the whole process: after a failure, later calls return false
// without trying again.
bool EnsureSane()
{
    static std::once_flag once;
    std::call_once(once, [] {
        SANE_Int version = 0;
        // The order matters: Sane() ends the program when the table could not be loaded, so
        // LoadSane must be true before it is called.
        g_saneReady = LoadSane() && Sane().sane_init(&version, NoCredentials) == SANE_STATUS_GOOD;
        // Some backends keep objects that the process's exit destroys before the
        // exit handlers run: the library is closed with the application, while
        // everything still stands.
        if (g_saneReady && QCoreApplication::instance())
            qAddPostRoutine([] { Sane().sane_exit(); });
        else if (g_saneReady)
            std::atexit([] { Sane().sane_exit(); });
    });
    return g_saneReady;
}

// Gives "vendor model (name)", or the bare device name when both other parts are blank. Vendor
// "V", model "M1" and name "x:1" give "V M1 (x:1)".
QString ScannerInfo::label() const
{
    QString text = (vendor + u' ' + model).trimmed();
    return text.isEmpty() ? name : text + QStringLiteral(" (") + name + u')';
}

// False means that SANE could not be asked; true with an empty list means that it answered and
// found nothing. The list is emptied first in either case.
bool ListScanners(QList<ScannerInfo>* out)
{
    out->clear();
    if (!EnsureSane())
        return false;
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for remote devices as well as those attached to this machine.
    if (Sane().sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
        return false;
    for (int i = 0; list[i]; ++i) {
        const SANE_Device* d = list[i];
        if (!d->name)
            continue;
        // The strings are copied because SANE owns the list and may replace it at the next
        // sane_get_devices call. Only the name is required, since it is what open needs.
        out->append({QString::fromUtf8(d->name), QString::fromUtf8(d->vendor ? d->vendor : ""),
            QString::fromUtf8(d->model ? d->model : ""), QString::fromUtf8(d->type ? d->type : "")});
    }
    return true;
}

SaneScanner::~SaneScanner()
{
    close();
}

// Closes a device opened before, so that its handle is not lost when m_handle is overwritten.
SANE_Status SaneScanner::open(const QString& name)
{
    close();
    if (!EnsureSane())
        return SANE_STATUS_INVAL;
    return Sane().sane_open(name.toUtf8().constData(), &m_handle);
}

// May be called repeatedly: the handle is cleared after closing, so a second call, or the
// destructor after it, does nothing.
void SaneScanner::close()
{
    if (m_handle)
        Sane().sane_close(m_handle);
    m_handle = nullptr;
}

// Returns the index of the active option with this name, or -1 when the device is closed, the
// count can't be read or nothing matches. *desc is written only on success, so callers test the
// index before they touch the descriptor, which stays the backend's property.
int SaneScanner::findOption(const char* name, const SANE_Option_Descriptor** desc) const
{
    if (!m_handle)
        return -1;
    SANE_Int count = 0;
    if (Sane().sane_control_option(m_handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return -1;
    // Option 0 holds the number of options, itself included, so the named ones run from 1 to count
    // - 1.
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = Sane().sane_get_option_descriptor(m_handle, i);
        if (d && d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap)) {
            if (desc)
                *desc = d;
            return i;
        }
    }
    return -1;
}

QStringList SaneScanner::stringList(const char* name) const
{
    const SANE_Option_Descriptor* d = nullptr;
    QStringList values;
    if (findOption(name, &d) < 0 || d->type != SANE_TYPE_STRING
        || d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return values;
    // The backend ends the list with a null pointer; there is no count.
    for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s)
        values << QString::fromUtf8(*s);
    return values;
}

QString SaneScanner::stringValue(const char* name) const
{
    const SANE_Option_Descriptor* d = nullptr;
    const int index = findOption(name, &d);
    if (index < 0 || d->type != SANE_TYPE_STRING || d->size <= 0)
        return {};
    // One byte more than the option's size keeps the text terminated even if the backend fills
    // every byte it was offered.
    QByteArray buffer(d->size + 1, '\0');
    if (Sane().sane_control_option(m_handle, index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr)
        != SANE_STATUS_GOOD)
        return {};
    return QString::fromUtf8(buffer.constData());
}

SANE_Status SaneScanner::setString(const char* name, const QString& value)
{
    const SANE_Option_Descriptor* d = nullptr;
    const int index = findOption(name, &d);
    if (index < 0 || d->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(d->cap))
        return SANE_STATUS_UNSUPPORTED;
    const QByteArray utf8 = value.toUtf8();
    // The option's size counts the terminating zero, so a size of 8 takes at most 7 bytes of
    // UTF-8. Longer text is refused rather than cut, and the zero-filled buffer below supplies the
    // terminator.
    if (utf8.size() >= d->size)
        return SANE_STATUS_INVAL;
    QByteArray buffer(d->size, '\0');
    std::memcpy(buffer.data(), utf8.constData(), size_t(utf8.size()));
    SANE_Int info = 0;
    return Sane().sane_control_option(m_handle, index, SANE_ACTION_SET_VALUE, buffer.data(), &info);
}

bool SaneScanner::numberValue(const char* name, double* value) const
{
    const SANE_Option_Descriptor* d = nullptr;
    const int index = findOption(name, &d);
    // An option may hold an array of numbers. Only a single word is accepted, since the backend
    // writes the option's full size into w.
    if (index < 0 || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size != sizeof(SANE_Word))
        return false;
    SANE_Word w = 0;
    if (Sane().sane_control_option(m_handle, index, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
        return false;
    *value = d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
    return true;
}

// Sets a numeric option after fitting the value to the device's constraint, so the value in force
// may differ from the one asked for; numberValue reads back what was set.
SANE_Status SaneScanner::setNumber(const char* name, double value)
{
    const SANE_Option_Descriptor* d = nullptr;
    const int index = findOption(name, &d);
    if (index < 0 || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size != sizeof(SANE_Word)
        || !SANE_OPTION_IS_SETTABLE(d->cap))
        return SANE_STATUS_UNSUPPORTED;
    const bool fixed = d->type == SANE_TYPE_FIXED;
    // The constraint's limits are in the option's own units, so the value is converted before it
    // is compared. Fixed-point words carry 16 fraction bits: 1.5 becomes 98304.
    SANE_Word w = fixed ? SANE_FIX(value) : SANE_Word(std::lround(value));
    // Take the nearest value the device allows.
    if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
        const SANE_Range* r = d->constraint.range;
        // Clamps, rounds to the nearest step counted from the minimum, then clamps again because
        // rounding up can pass the maximum. With min 50, max 620 and quant 100, a request of 610
        // is 5.6 steps, rounds to 6, gives 650 and ends as 620.
        w = qBound(r->min, w, r->max);
        if (r->quant > 0)
            w = r->min + SANE_Word(std::llround(double(w - r->min) / r->quant)) * r->quant;
        w = qMin(w, r->max);
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list
        && d->constraint.word_list[0] > 0) {
        // The first word is the number of values that follow. On a tie the earlier one stays: 150
        // against {3, 100, 200, 300} gives 100.
        const SANE_Word* list = d->constraint.word_list;
        SANE_Word best = list[1];
        for (int i = 1; i <= list[0]; ++i)
            if (std::llabs(qint64(list[i]) - w) < std::llabs(qint64(best) - w))
                best = list[i];
        w = best;
    }
    SANE_Int info = 0;
    return Sane().sane_control_option(m_handle, index, SANE_ACTION_SET_VALUE, &w, &info);
}

// Translates a SCAN_MODE_ constant into the device's own spelling of that mode, which setString
// needs; empty when the device has none. The device's order decides: the first listed value that
// contains any of the words wins.
QString SaneScanner::modeValue(int mode) const
{
    const QStringList values = stringList(SANE_NAME_SCAN_MODE);
    auto pick = [&](std::initializer_list<const char*> words) {
        for (const QString& v : values)
            if (contains(v, words))
                return v;
        return QString();
    };
    switch (mode) {
    case SCAN_MODE_COLOUR:
        return pick({"color", "colour", "rgb"});
    case SCAN_MODE_GREY:
        return pick({"gray", "grey"});
    case SCAN_MODE_LINEART: {
        const QString v = pick({"lineart", "line art", "binary", "black"});
        // Halftone also yields black and white, so it stands in, but only when no plain line-art
        // mode is listed.
        return v.isEmpty() ? pick({"halftone"}) : v;
    }
    default:
        return {};
    }
}

// A device without a line-art mode may still give one bit per pixel in grey.
bool SaneScanner::lineArtByDepth() const
{
    if (!modeValue(SCAN_MODE_LINEART).isEmpty() || modeValue(SCAN_MODE_GREY).isEmpty())
        return false;
    const SANE_Option_Descriptor* d = nullptr;
    if (findOption(SANE_NAME_BIT_DEPTH, &d) < 0 || d->constraint_type != SANE_CONSTRAINT_WORD_LIST
        || !SANE_OPTION_IS_SETTABLE(d->cap))
        return false;
    for (int i = 1; i <= d->constraint.word_list[0]; ++i)
        if (d->constraint.word_list[i] == 1)
            return true;
    return false;
}

// Builds the choices to offer from the options as they stand now. It changes nothing on the
// device.
ScannerCaps SaneScanner::capabilities() const
{
    ScannerCaps caps;
    if (findOption(SANE_NAME_SCAN_MODE, nullptr) < 0) {
        // The device scans the way it is built; offer that as colour.
        caps.modes[SCAN_MODE_COLOUR] = true;
    } else {
        caps.modes[SCAN_MODE_COLOUR] = !modeValue(SCAN_MODE_COLOUR).isEmpty();
        caps.modes[SCAN_MODE_GREY] = !modeValue(SCAN_MODE_GREY).isEmpty();
        caps.modes[SCAN_MODE_LINEART] = !modeValue(SCAN_MODE_LINEART).isEmpty() || lineArtByDepth();
    }

    const SANE_Option_Descriptor* d = nullptr;
    if (findOption(SANE_NAME_SCAN_RESOLUTION, &d) >= 0
        && (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED)) {
        const bool fixed = d->type == SANE_TYPE_FIXED;
        auto dpi = [fixed](SANE_Word w) { return fixed ? int(std::lround(SANE_UNFIX(w))) : int(w); };
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
            // Zero, negative and repeated values are dropped; repeats can arise when fixed-point
            // values round to the same whole number.
            for (int i = 1; i <= d->constraint.word_list[0]; ++i)
                if (dpi(d->constraint.word_list[i]) > 0
                    && !caps.resolutions.contains(dpi(d->constraint.word_list[i])))
                    caps.resolutions << dpi(d->constraint.word_list[i]);
        } else if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
            const int lo = qMax(1, dpi(d->constraint.range->min));
            const int hi = dpi(d->constraint.range->max);
            // A range is offered as the common resolutions inside it: 100 to 600 gives 100, 150,
            // 200, 300, 400 and 600. A range that holds none of them, such as 80 to 90, offers its
            // lower end.
            for (int v : {75, 100, 150, 200, 300, 400, 600, 1200})
                if (v >= lo && v <= hi)
                    caps.resolutions << v;
            if (caps.resolutions.isEmpty() && hi >= lo)
                caps.resolutions << lo;
        }
        std::sort(caps.resolutions.begin(), caps.resolutions.end());
    }
    caps.currentResolution = resolution();

    caps.sources = stringList(SANE_NAME_SCAN_SOURCE);
    // A single source leaves nothing to choose, so the list is emptied and currentSource is not
    // filled in.
    if (caps.sources.size() < 2)
        caps.sources.clear();
    else
        caps.currentSource = stringValue(SANE_NAME_SCAN_SOURCE);
    return caps;
}

// Sets mode, depth, resolution and source in that order and stops at the first failure that is
// reported, leaving the earlier settings in force. A resolution of 0 or less, an empty source and
// a source the device does not list are skipped without an error.
SANE_Status SaneScanner::apply(const ScanSettings& settings)
{
    if (!m_handle)
        return SANE_STATUS_INVAL;
    if (findOption(SANE_NAME_SCAN_MODE, nullptr) >= 0) {
        // Worked out before the mode is set, because changing the mode may alter the depth option
        // that lineArtByDepth examines.
        const bool byDepth = settings.mode == SCAN_MODE_LINEART && lineArtByDepth();
        const QString value = modeValue(byDepth ? SCAN_MODE_GREY : settings.mode);
        if (value.isEmpty())
            return SANE_STATUS_UNSUPPORTED;
        SANE_Status status = setString(SANE_NAME_SCAN_MODE, value);
        if (status != SANE_STATUS_GOOD)
            return status;
        double depth = 0;
        if (byDepth) {
            status = setNumber(SANE_NAME_BIT_DEPTH, 1);
            if (status != SANE_STATUS_GOOD)
                return status;
        } else if (settings.mode != SCAN_MODE_LINEART && numberValue(SANE_NAME_BIT_DEPTH, &depth)
            && depth == 1) {
            // One bit would turn grey or colour into line art.
            setNumber(SANE_NAME_BIT_DEPTH, 8);
        }
    }
    if (settings.resolution > 0 && findOption(SANE_NAME_SCAN_RESOLUTION, nullptr) >= 0) {
        const SANE_Status status = setNumber(SANE_NAME_SCAN_RESOLUTION, settings.resolution);
        if (status != SANE_STATUS_GOOD)
            return status;
    }
    if (!settings.source.isEmpty() && stringList(SANE_NAME_SCAN_SOURCE).contains(settings.source)) {
        const SANE_Status status = setString(SANE_NAME_SCAN_SOURCE, settings.source);
        if (status != SANE_STATUS_GOOD)
            return status;
    }
    return SANE_STATUS_GOOD;
}

// The resolution now set on the device, in whole dots per inch; 0 when it can't be read or is not
// positive.
int SaneScanner::resolution() const
{
    double value = 0;
    return numberValue(SANE_NAME_SCAN_RESOLUTION, &value) && value > 0 ? int(std::lround(value)) : 0;
}

// Judged by the name of the selected source, so it must be asked after apply has set the source.
// "ADF Duplex" counts as a feeder, "Flatbed" does not.
bool SaneScanner::feedsSheets() const
{
    return contains(stringValue(SANE_NAME_SCAN_SOURCE), {"adf", "feeder", "duplex"});
}

namespace {

// Reads one frame to its end. Non-blocking reads, where the backend offers them,
// let a cancel be seen while the device is slow to deliver.
SANE_Status ReadFrame(SANE_Handle handle, const std::atomic_bool& cancel, int bufferBytes,
    const SANE_Parameters& p, QByteArray* data)
{
    const bool nonBlocking = Sane().sane_set_io_mode(handle, SANE_TRUE) == SANE_STATUS_GOOD;
    SANE_Int fd = -1;
    // Without a descriptor to wait on, fd stays -1 and the loop below sleeps briefly between empty
    // reads instead.
    if (nonBlocking && Sane().sane_get_select_fd(handle, &fd) != SANE_STATUS_GOOD)
        fd = -1;
    // SANE gives -1 lines when the height isn't known beforehand; the buffer then grows as data
    // comes. The reservation is capped because the figure comes from the driver.
    if (p.lines > 0)
        data->reserve(qMin<qint64>(qint64(p.lines) * p.bytes_per_line, kMaxScanDibBytes));
    QByteArray chunk(bufferBytes, Qt::Uninitialized);
    for (;;) {
        if (cancel.load())
            return SANE_STATUS_CANCELLED;
        SANE_Int length = 0;
        const SANE_Status status = Sane().sane_read(
            handle, reinterpret_cast<SANE_Byte*>(chunk.data()), SANE_Int(chunk.size()), &length);
        if (status == SANE_STATUS_EOF)
            return SANE_STATUS_GOOD;
        if (status != SANE_STATUS_GOOD)
            return status;
        if (length > chunk.size())
            return SANE_STATUS_IO_ERROR; // a driver claiming more than it was given room for
        if (length > 0) {
            // Checked before appending, so that a device that never ends its frame can't make the
            // buffer grow without bound.
            if (data->size() + length > kMaxScanDibBytes * 2)
                return SANE_STATUS_NO_MEM;
            data->append(chunk.constData(), length);
        } else if (nonBlocking) {
            // Nothing has arrived yet. The wait is at most 100 ms, after which the loop looks at
            // cancel again.
            if (fd >= 0) {
                pollfd pfd{fd, POLLIN, 0};
                ::poll(&pfd, 1, 100);
            } else {
                QThread::msleep(10);
            }
        }
    }
}

} // namespace

// Reads one page as one frame, or as up to three when the device delivers its colours separately,
// each begun by its own sane_start. On failure or cancel, frames may hold those already finished,
// so use them only after SANE_STATUS_GOOD. sane_cancel is not called here on any path.
SANE_Status ReadPage(
    SANE_Handle handle, const std::atomic_bool& cancel, int bufferBytes, std::vector<ScanFrame>* frames)
{
    frames->clear();
    for (;;) {
        if (cancel.load())
            return SANE_STATUS_CANCELLED;
        SANE_Status status = Sane().sane_start(handle);
        if (status != SANE_STATUS_GOOD)
            return status;
        SANE_Parameters p{};
        status = Sane().sane_get_parameters(handle, &p);
        if (status != SANE_STATUS_GOOD)
            return status;
        // Formats beyond grey, RGB and the separate red, green and blue frames are refused, as are
        // sizes that are not positive. The line count is not checked, since it may be unknown.
        if (p.bytes_per_line <= 0 || p.pixels_per_line <= 0 || p.format > SANE_FRAME_BLUE)
            return SANE_STATUS_INVAL;
        ScanFrame frame;
        frame.format = p.format;
        frame.depth = p.depth;
        frame.pixelsPerLine = p.pixels_per_line;
        frame.bytesPerLine = p.bytes_per_line;
        frame.lines = p.lines;
        status = ReadFrame(handle, cancel, bufferBytes, p, &frame.data);
        if (status != SANE_STATUS_GOOD)
            return status;
        frames->push_back(std::move(frame));
        // Three frames complete a page of separate colours, so reading stops there even if the
        // driver never marks a last one.
        if (p.last_frame || frames->size() >= 3)
            return SANE_STATUS_GOOD;
    }
}

// The default text also covers SANE_STATUS_GOOD and SANE_STATUS_CANCELLED, so a caller has to sort
// those out before showing the message.
QString StatusMessage(SANE_Status status)
{
    switch (status) {
    case SANE_STATUS_NO_DOCS:
        return QStringLiteral("原稿がセットされていません。");
    case SANE_STATUS_JAMMED:
        return QStringLiteral("原稿が詰まりました。");
    case SANE_STATUS_COVER_OPEN:
        return QStringLiteral("スキャナのカバーが開いています。");
    case SANE_STATUS_DEVICE_BUSY:
        return QStringLiteral("スキャナは使用中です。");
    case SANE_STATUS_ACCESS_DENIED:
        return QStringLiteral("スキャナを使用する権限がありません。");
    case SANE_STATUS_NO_MEM:
        return QStringLiteral("メモリが不足しています。");
    case SANE_STATUS_UNSUPPORTED:
        return QStringLiteral("このスキャナは選択されたモードに対応していません。");
    default:
        return QStringLiteral("スキャナとの通信でエラーが発生しました。");
    }
}

} // namespace scan_detail
