/*
 * Carries out the scan calls of the program: session setup, choice of scanner, and acquiring
 * pages. ScanAcquirePages settles the settings, starts a reader process that opens the device, and
 * waits for its two opening answers before a ScanRun takes over. There a worker thread reads page
 * records into a queue, while the user-interface thread sends them one by one to the receiver as
 * events. The session holds the read buffer size and a busy flag, which turns away a second call
 * that arrives through one of the event loops running here. Settings persist in the profile
 * between calls.
 */
#include "platform/scan/scanlibrary.h"

#include "platform/scan/sanescanner_p.h"
#include "platform/scan/scandialogs.h"
#include "platform/scan/scanreader.h"
#include "platform/settings/profile.h"
#include "platform/text/cp932.h"
#include "platform/ui/messagebox.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

using namespace scan_detail;

namespace {

const QString kSection = QStringLiteral("Scanner");
const QString kCaption = QStringLiteral("スキャン");
const QString kNoScanner
    = QStringLiteral("スキャナが見つかりません。\nスキャナの接続と電源を確認してください。");

constexpr int kDefaultReadBufferKiB = 64;

// What the session keeps between calls.
struct Session {
    // Set by ScanSetupTransfer and used when the next scan starts its reader.
    int readBufferKiB = kDefaultReadBufferKiB;
    // True while a BusyGuard exists.
    bool scanning = false;
};
Session g_session;

// One running scan: the worker thread takes the reader's pages and queues them;
// the user-interface thread takes them off the queue and sends them, in order.
class ScanRun : public QObject
{
public:
    // Owns neither object. The reader must outlive the run; the receiver may disappear, which the
    // QPointer shows.
    ScanRun(QObject* receiver, ScanReaderProcess* reader)
        : m_receiver(receiver)
        , m_reader(reader)
    {
    }

    // Runs the scan to its end; the outcome is in status() and delivered().
    void run(QWidget* owner)
    {
        QDialog progress(owner);
        progress.setObjectName(QStringLiteral("scanProgressDialog"));
        progress.setWindowTitle(kCaption);
        progress.setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(&progress);
        m_label = new QLabel(QStringLiteral("スキャンしています。"), &progress);
        layout->addWidget(m_label);
        auto* cancel = new QPushButton(QStringLiteral("キャンセル"), &progress);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        layout->addWidget(cancel);
        // Cancelling only raises the flag. The loop in run() goes on until the worker has reported
        // its end, so the window stays and tells the user that the scan is stopping.
        connect(cancel, &QPushButton::clicked, this, [this, cancel] {
            cancelScan();
            cancel->setEnabled(false);
            m_label->setText(QStringLiteral("スキャンを中止しています。"));
        });
        // Closing the window or pressing Esc hides the dialog and counts as a cancel too.
        connect(&progress, &QDialog::rejected, this, [this] { cancelScan(); });
        progress.show();

        // The worker's calls to deliver() are queued to this thread and run only when it handles
        // events, so the quit() in deliver() cannot come before exec() has begun.
        std::thread worker([this] { readPages(); });
        m_loop.exec();
        // The loop may quit while the worker is still posting its last call, so the object must
        // not go before the thread has ended.
        worker.join();
        // The label goes with the progress dialog on return. A deliver() call still queued could
        // run in a later event loop, and it tests this pointer.
        m_label = nullptr;
    }

    bool cancelled() const { return m_cancel.load(); }
    SANE_Status status() const { return m_status; }
    int delivered() const { return m_delivered; }

private:
    void cancelScan() { m_cancel = true; }

    // Worker thread. A reader that ends without saying how the scan ended
    // failed, unless the user cancelled it.
    void readPages()
    {
        // Stands unless an 'E' record brings the real outcome.
        SANE_Status status = SANE_STATUS_IO_ERROR;
        bool ended = false;
        for (;;) {
            ReaderRecord record;
            // Any result other than a record ends the loop with ended still false.
            if (m_reader->read(&record, &m_cancel) != ScanReaderProcess::Record)
                break;
            if (record.kind == 'E') {
                status = record.status;
                ended = true;
                break;
            }
            DibInfo info;
            // The header is checked against the block's size here, so that only consistent pages
            // reach the queue; info itself is not used further.
            if (record.kind != 'P' || !ReadDibInfo(record.data, &info)) {
                qWarning("scan reader: unexpected record");
                break;
            }
            {
                std::lock_guard lock(m_mutex);
                m_pages.push_back(std::move(record.data));
            }
            // One call is queued per page, but a single deliver() empties the queue, so a later
            // call may find nothing to do.
            QMetaObject::invokeMethod(
                this, [this] { deliver(); }, Qt::QueuedConnection);
        }
        // A reader that told the end lets the device go; one that did not is
        // of no further use.
        m_reader->finish(!ended   ? 0
                : m_cancel.load() ? ScanReaderProcess::kCancelGraceMs
                                  : ScanReaderProcess::kEndGraceMs);
        {
            // Set after the last page is queued and finish() has returned. Sharing the lock with
            // the queue lets deliver() conclude from an empty queue and a raised m_finished that
            // no page will follow.
            std::lock_guard lock(m_mutex);
            m_status = status;
            m_finished = true;
        }
        QMetaObject::invokeMethod(
            this, [this] { deliver(); }, Qt::QueuedConnection);
    }

    // User-interface thread. A receiver that runs an event loop of its own may
    // bring us back here: the outer call goes on delivering.
    void deliver()
    {
        // Sending from the nested call would hand over a later page while the receiver is still
        // busy with the earlier one. Nothing is lost by returning, because the outer loop looks at
        // the queue again after each page.
        if (m_delivering)
            return;
        m_delivering = true;
        for (;;) {
            QByteArray dib;
            bool finished = false;
            {
                // Held only while a page is taken, not while it is sent, so the worker can go on
                // queueing during a slow receiver.
                std::lock_guard lock(m_mutex);
                finished = m_finished;
                if (m_pages.empty()) {
                    // Only an empty queue after the worker's end stops the loop in run().
                    if (finished)
                        m_loop.quit();
                    break;
                }
                dib = std::move(m_pages.front());
                m_pages.pop_front();
            }
            // The flag also reaches the worker through read(), so the scan itself is stopped as
            // well.
            if (!m_receiver)
                m_cancel = true; // nobody takes the pages any more
            // Goes on taking pages and dropping them, since the queue must become empty before the
            // loop can quit.
            if (m_cancel.load())
                continue; // a cancelled scan delivers nothing further
            // sendEvent returns after the receiver has handled the event, and the event lives on
            // this stack: the receiver must take what it needs from the page before it returns.
            ScannerMessageEvent event(SCAN_EVENT_PAGE, std::move(dib));
            QCoreApplication::sendEvent(m_receiver, &event);
            ++m_delivered;
            if (m_label)
                m_label->setText(QStringLiteral("スキャンしています。(%1 ページ)").arg(m_delivered));
        }
        m_delivering = false;
    }

    QPointer<QObject> m_receiver;
    ScanReaderProcess* m_reader;
    // Raised on the user-interface thread and read by both threads, hence atomic.
    std::atomic_bool m_cancel{false};

    std::mutex m_mutex;
    std::deque<QByteArray> m_pages;
    bool m_finished = false;
    // Meaningful only after run() has joined the worker.
    SANE_Status m_status = SANE_STATUS_GOOD;

    QEventLoop m_loop;
    QLabel* m_label = nullptr;
    bool m_delivering = false;
    int m_delivered = 0;
};

int FirstAllowedMode(int flags)
{
    // Tried in order of preference: with grey and line art allowed, grey is taken. Relies on the
    // flag of a mode being 1 << mode, as does the test in ScanAcquirePages.
    for (int mode : {SCAN_MODE_COLOUR, SCAN_MODE_GREY, SCAN_MODE_LINEART})
        if (flags & (1 << mode))
            return mode;
    return SCAN_MODE_COLOUR;
}

struct BusyGuard {
    // Tied to a scope so that the many early returns of ScanAcquirePages clear the flag too.
    BusyGuard() { g_session.scanning = true; }
    ~BusyGuard() { g_session.scanning = false; }
};

// Writes text into a caller's fixed place as CP932, zero-terminated, cut at a
// character boundary.
void PutText(char* place, const QString& text)
{
    if (!place)
        return;
    // The place must hold kScanTextBytes bytes. It is cleared whole, which supplies the terminator
    // and removes older text.
    std::memset(place, 0, kScanTextBytes);
    const QByteArray bytes = cp932::encode(text);
    int n = 0;
    while (n < bytes.size()) {
        // Steps by whole characters: if one byte is left before the terminator, a two-byte
        // character is left out entirely.
        const int step = cp932::isLeadByte(uchar(bytes[n])) ? 2 : 1;
        if (n + step > kScanTextBytes - 1)
            break;
        n += step;
    }
    // A lead byte at the very end of the text would count as two and take n one past the data;
    // qMin holds it back.
    std::memcpy(place, bytes.constData(), size_t(qMin<qsizetype>(n, bytes.size())));
}

} // namespace

ScanSettings LoadScanSettings()
{
    ScanSettings s;
    s.device = GetProfileString(kSection, QStringLiteral("Device"));
    s.mode = GetProfileInt(kSection, QStringLiteral("Mode"), SCAN_MODE_COLOUR);
    // The mode later serves as a shift count in 1 << mode, so a stored value outside the three
    // must not get through.
    if (s.mode < SCAN_MODE_COLOUR || s.mode > SCAN_MODE_LINEART)
        s.mode = SCAN_MODE_COLOUR;
    s.resolution = GetProfileInt(kSection, QStringLiteral("Resolution"), 200);
    // Only 1 to 19200 dpi is taken from the profile.
    if (s.resolution <= 0 || s.resolution > 19200)
        s.resolution = 200;
    s.source = GetProfileString(kSection, QStringLiteral("Source"));
    return s;
}

void SaveScanSettings(const ScanSettings& s)
{
    WriteProfileString(kSection, QStringLiteral("Device"), s.device);
    WriteProfileInt(kSection, QStringLiteral("Mode"), s.mode);
    WriteProfileInt(kSection, QStringLiteral("Resolution"), s.resolution);
    WriteProfileString(kSection, QStringLiteral("Source"), s.source);
}

int RegisteredEventType(const QString& name)
{
    // registerEventType() hands out a new number on each call, so the first one is kept per name.
    // Equal names thus share one type within the process, and the mutex lets several threads ask.
    static QMutex mutex;
    static QHash<QString, int> types;
    QMutexLocker lock(&mutex);
    auto it = types.find(name);
    if (it == types.end())
        it = types.insert(name, QEvent::registerEventType());
    return it.value();
}

int ScannerMessageEventType()
{
    static const int type = RegisteredEventType(QStringLiteral("SENDCOMTWAINDRVMESSAGE"));
    return type;
}

ScannerMessageEvent::ScannerMessageEvent(int code, QByteArray dib)
    : QEvent(QEvent::Type(ScannerMessageEventType()))
    , m_code(code)
    , m_dib(std::move(dib))
{
}

int ScanResetSession(int what)
{
    // -1 is the only value accepted.
    if (what != -1)
        return SCAN_BAD_ARGUMENT;
    // Resetting during a scan would also clear the busy flag and let a second scan in.
    if (g_session.scanning)
        return SCAN_BUSY;
    g_session = Session();
    return SCAN_OK;
}

int ScanSetupTransfer(int transferKind, int headerVersion, int readBufferKiB, int pagesPerEvent)
{
    // Transfer kind, header version and pages per event each have one accepted value; only the
    // buffer size, 1 to 4096 KiB, can vary and is stored.
    if (transferKind != 1 || headerVersion != 3 || readBufferKiB < 1 || readBufferKiB > 4096
        || pagesPerEvent != 1)
        return SCAN_BAD_ARGUMENT;
    if (g_session.scanning)
        return SCAN_BUSY;
    g_session.readBufferKiB = readBufferKiB;
    return SCAN_OK;
}

int ScanAcquirePages(QObject* receiver, QWidget* secondWindow, int request, int flags)
{
    // At least one colour mode must be allowed, and a bit outside SCAN_ALLOW_ALL is refused.
    if (!receiver || (request != SCAN_REQUEST_DIALOG && request != SCAN_REQUEST_HOT)
        || !(flags & (SCAN_ALLOW_COLOUR | SCAN_ALLOW_GREY | SCAN_ALLOW_LINEART)) || (flags & ~SCAN_ALLOW_ALL))
        return SCAN_BAD_ARGUMENT;
    // The progress window's event loop could bring a second request here.
    if (g_session.scanning)
        return SCAN_BUSY;
    // Taken before the first dialog, because the dialogs run event loops as well.
    BusyGuard busy;

    // A receiver that is no widget cannot own windows; the second window or the main window then
    // stands in.
    QWidget* owner = qobject_cast<QWidget*>(receiver);
    if (!owner)
        owner = secondWindow ? secondWindow : MainWindow();

    ScanSettings settings = LoadScanSettings();
    QList<ScannerInfo> devices;
    // A direct scan with a stored scanner skips the device search.
    if (request == SCAN_REQUEST_DIALOG || settings.device.isEmpty()) {
        if (!ListScanners(&devices) || devices.isEmpty()) {
            Warn(kNoScanner, kCaption);
            return SCAN_NO_DEVICE;
        }
    }
    if (request == SCAN_REQUEST_DIALOG) {
        ScanSettingsDialog dialog(devices, settings, flags, owner);
        if (dialog.DoModal() != IDOK)
            return SCAN_CANCELLED;
        settings = dialog.settings();
        // Stored before the scan, so the choice is kept even if the scan fails.
        SaveScanSettings(settings);
    } else {
        if (settings.device.isEmpty()) {
            settings.device = devices.front().name; // no scanner chosen yet: the first one found
            SaveScanSettings(settings);
        }
        // Changed after any saving, so the stored mode stays as the user chose it and the
        // substitute serves this scan only.
        if (!(flags & (1 << settings.mode)))
            settings.mode = FirstAllowedMode(flags);
    }

    // Without the library the user is told so here, as at any first use.
    if (!LoadSane()) {
        Warn(kNoScanner, kCaption);
        return SCAN_NO_DEVICE;
    }
    // The device is opened and read by the reader process; its first two
    // records say whether it opened and took the settings.
    ReaderRequest job;
    job.settings = settings;
    job.feederAllowed = (flags & SCAN_ALLOW_FEEDER) != 0;
    // KiB to bytes: the default of 64 gives 65536.
    job.bufferBytes = g_session.readBufferKiB * 1024;
    ScanReaderProcess reader;
    if (!reader.start(job)) {
        Warn(QStringLiteral("「%1」を起動できないため、スキャンすることができません。")
                 .arg(QFileInfo(ScanReaderProgram()).fileName()),
            kCaption);
        return SCAN_DEVICE_ERROR;
    }
    // 'O' answers the opening, 'A' the settings, in that order. A failed read or a record of
    // another kind counts as an I/O error.
    for (const char step : {'O', 'A'}) {
        ReaderRecord record;
        const bool told = reader.read(&record) == ScanReaderProcess::Record && record.kind == step;
        const SANE_Status status = told ? record.status : SANE_STATUS_IO_ERROR;
        if (status == SANE_STATUS_GOOD)
            continue;
        // A reader that gave a proper answer gets time to end; one that did not gets none.
        reader.finish(told ? ScanReaderProcess::kEndGraceMs : 0);
        // A reported failure to open counts as no device. A reader that gave no proper answer
        // falls through to the device error below, as do refused settings.
        if (step == 'O' && told) {
            Warn(status == SANE_STATUS_INVAL || status == SANE_STATUS_IO_ERROR
                    ? kNoScanner
                    : QStringLiteral("スキャンできませんでした。\n") + StatusMessage(status),
                kCaption);
            return SCAN_NO_DEVICE;
        }
        Warn(QStringLiteral("スキャンできませんでした。\n") + StatusMessage(status), kCaption);
        return SCAN_DEVICE_ERROR;
    }

    // Declared after the reader, so it is destroyed first and its pointer stays valid.
    ScanRun run(receiver, &reader);
    run.run(owner);

    // The receiver may disable itself while it stores a page; it is left usable.
    if (run.delivered() > 0) {
        if (auto* widget = qobject_cast<QWidget*>(receiver))
            widget->setEnabled(true);
    }
    // Tested before the status: a cancelled scan returns without a message, even if pages were
    // delivered.
    if (run.cancelled())
        return SCAN_CANCELLED;
    if (run.status() != SANE_STATUS_GOOD) {
        Warn(QStringLiteral("スキャンできませんでした。\n") + StatusMessage(run.status()), kCaption);
        // Tells the caller that the receiver already holds some pages of a scan that failed later.
        return run.delivered() > 0 ? SCAN_PARTIAL : SCAN_DEVICE_ERROR;
    }
    return SCAN_OK;
}

int ScanSelectSource(qint32* deviceCount, char* vendor, char* model, qint32* chosenIndex)
{
    // The outputs are set before the first return, so they hold defined values on failure too; a
    // null pointer means the caller does not want that value.
    if (deviceCount)
        *deviceCount = 0;
    PutText(vendor, QString());
    PutText(model, QString());
    if (chosenIndex)
        *chosenIndex = -1;
    if (g_session.scanning)
        return SCAN_BUSY;

    QList<ScannerInfo> devices;
    if (!ListScanners(&devices) || devices.isEmpty()) {
        Warn(kNoScanner, kCaption);
        return SCAN_NO_DEVICE;
    }
    // Stays set even if the user then cancels the choice.
    if (deviceCount)
        *deviceCount = qint32(devices.size());
    ScanSettings settings = LoadScanSettings();
    ScanSourceDialog dialog(devices, settings.device, MainWindow());
    if (dialog.DoModal() != IDOK || dialog.chosen() < 0)
        return SCAN_CANCELLED;
    // The dialog's row is an index into this same list.
    const ScannerInfo& device = devices[dialog.chosen()];
    // Choosing the same scanner again leaves its stored settings untouched.
    if (device.name != settings.device) {
        // Another scanner: its last settings do not carry over.
        settings = ScanSettings();
        settings.device = device.name;
        SaveScanSettings(settings);
    }
    PutText(vendor, device.vendor);
    PutText(model, device.model);
    if (chosenIndex)
        *chosenIndex = dialog.chosen();
    return SCAN_OK;
}
