#pragma once
// The program's scanning library, on SANE. The scanner wrapper (CNewScanner)
// knows its four calls by the entry numbers they had in the wrapper's interface:
//
//   entry 5   ScanResetSession(-1)             back to a fresh session
//   entry 50  ScanSetupTransfer(1, 3, 0x40, 1) how pages are read and handed over
//   entry 4   ScanAcquirePages(frame, pane, -1 or -220, 15)
//                                              runs one scan; 0 or 1 = it ran
//   entry 7   ScanSelectSource(&n, vendor, model, &index)
//                                              lets the user choose the scanner
//
// A scan runs inside ScanAcquirePages: SANE is read on a worker thread while the
// calling (user-interface) thread runs a local event loop with a small progress
// window whose button cancels the scan. Each page reaches the receiving object,
// on the user-interface thread and in page order, as a ScannerMessageEvent of the
// event type registered under the name "SENDCOMTWAINDRVMESSAGE", code 1, with the
// page as a packed DIB (see scandib.h).
//
// The current scanner and its last settings are kept in the profile, section
// "Scanner": "Device" (SANE device name), "Mode" (ScanColourMode), "Resolution"
// (dpi) and "Source" (the device's paper source, empty = its default).
#include <QByteArray>
#include <QEvent>
#include <QString>

class QObject;
class QWidget;

// Results of the calls. ScanAcquirePages returns SCAN_OK or SCAN_PARTIAL when the
// scan ran (SCAN_PARTIAL: the device failed after delivering at least one page;
// the pages delivered are whole and stay delivered).
enum ScanResult : int {
    SCAN_OK = 0,
    SCAN_PARTIAL = 1,
    SCAN_NO_DEVICE = -1, // no scanner, or the current one cannot be opened
    SCAN_CANCELLED = -2, // the user cancelled the dialog or the scan
    SCAN_DEVICE_ERROR = -3, // the device failed before the first page
    SCAN_BAD_ARGUMENT = -4,
    SCAN_BUSY = -5, // a scan is already running in this process
};

// Requests of ScanAcquirePages.
inline constexpr int SCAN_REQUEST_DIALOG = -1; // choose scanner and settings first
inline constexpr int SCAN_REQUEST_HOT = -220; // current scanner, last settings, no dialog

// Flags of ScanAcquirePages: the colour modes that may be used, and whether
// every sheet of a feeder is taken (otherwise only the first).
enum ScanFlags : int {
    SCAN_ALLOW_COLOUR = 0x1,
    SCAN_ALLOW_GREY = 0x2,
    SCAN_ALLOW_LINEART = 0x4,
    SCAN_ALLOW_FEEDER = 0x8,
    SCAN_ALLOW_ALL = 0xF,
};

enum ScanColourMode : int { SCAN_MODE_COLOUR = 0, SCAN_MODE_GREY = 1, SCAN_MODE_LINEART = 2 };

// Event codes of a ScannerMessageEvent.
inline constexpr int SCAN_EVENT_PAGE = 1;

// Size of each of the two text places that ScanSelectSource fills (CP932, zero
// terminated).
inline constexpr int kScanTextBytes = 100;

struct ScanSettings {
    QString device;
    int mode = SCAN_MODE_COLOUR;
    int resolution = 200;
    QString source;
};
ScanSettings LoadScanSettings();
void SaveScanSettings(const ScanSettings& settings);

// The event type registered under a name: the same name gives the same type for
// the whole process.
int RegisteredEventType(const QString& name);
// The type of the scanner's page events ("SENDCOMTWAINDRVMESSAGE").
int ScannerMessageEventType();

class ScannerMessageEvent : public QEvent
{
public:
    ScannerMessageEvent(int code, QByteArray dib);
    int code() const { return m_code; }
    const QByteArray& dib() const { return m_dib; }

private:
    int m_code;
    QByteArray m_dib;
};

// Starts a fresh session: the transfer set-up goes back to its defaults. what = -1 (the only value
// defined); SCAN_BAD_ARGUMENT for others, SCAN_BUSY during a scan, else SCAN_OK.
int ScanResetSession(int what);

// How pages are read and handed over: transferKind 1 (a packed DIB in memory, the
// only kind), headerVersion 3 (the 40-byte header), readBufferKiB (size of each
// read from the device, 1 to 4096), pagesPerEvent 1 (one page per event). SCAN_OK,
// or SCAN_BAD_ARGUMENT / SCAN_BUSY with the set-up unchanged.
int ScanSetupTransfer(int transferKind, int headerVersion, int readBufferKiB, int pagesPerEvent);

// Runs one scan and returns when it has finished; the pages are sent to receiver
// while it runs. secondWindow (may be null) owns the dialogs when the receiver is
// not a window. request: SCAN_REQUEST_DIALOG or SCAN_REQUEST_HOT; flags: ScanFlags.
// Problems the user must know of are shown as messages (caption "スキャン").
int ScanAcquirePages(QObject* receiver, QWidget* secondWindow, int request, int flags);

// Lets the user choose the current scanner from the devices found. Fills, where
// not null: *deviceCount (devices found), vendor and model of the chosen device
// (kScanTextBytes each), *chosenIndex (its place in the list, -1 when none was
// chosen). SCAN_OK when a scanner was chosen, SCAN_CANCELLED, SCAN_NO_DEVICE.
int ScanSelectSource(qint32* deviceCount, char* vendor, char* model, qint32* chosenIndex);
