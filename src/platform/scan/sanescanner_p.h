#pragma once
// The scanner layer on SANE that the scan calls share: one initialisation per
// process, the device list, one open device with the few options the program
// sets (mode, depth, resolution, paper source), and the reading of one page.
#include "platform/scan/sanelibs.h"
#include "platform/scan/scandib.h"
#include "platform/scan/scanlibrary.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <sane/sane.h>
#include <vector>

namespace scan_detail {

// Initialises SANE once for the process (later calls return the first result).
// SANE reads its configuration (SANE_CONFIG_DIR) here, so anything that sets it
// must do so before the first scan call.
bool EnsureSane();

struct ScannerInfo {
    QString name; // the device name SANE opens it by
    QString vendor;
    QString model;
    QString type;
    QString label() const;
};

// The devices SANE finds now; false when SANE is not available.
bool ListScanners(QList<ScannerInfo>* out);

// What the settings dialog may offer for one device.
struct ScannerCaps {
    bool modes[3] = {false, false, false}; // indexed by ScanColourMode
    QList<int> resolutions; // dpi, ascending
    QStringList sources; // empty: the device has no choice
    QString currentSource;
    int currentResolution = 0;
};

class SaneScanner
{
public:
    SaneScanner() = default;
    ~SaneScanner();
    SaneScanner(const SaneScanner&) = delete;
    SaneScanner& operator=(const SaneScanner&) = delete;

    SANE_Status open(const QString& name);
    void close();
    bool isOpen() const { return m_handle != nullptr; }
    SANE_Handle handle() const { return m_handle; }

    ScannerCaps capabilities() const;
    // Sets mode, resolution and source; SANE_STATUS_UNSUPPORTED when the device
    // cannot scan in the mode asked for.
    SANE_Status apply(const ScanSettings& settings);
    // The resolution the device will scan with (0 when it does not say).
    int resolution() const;
    // True when the current paper source feeds sheets one after another.
    bool feedsSheets() const;

private:
    int findOption(const char* name, const SANE_Option_Descriptor** desc) const;
    QStringList stringList(const char* name) const;
    QString stringValue(const char* name) const;
    SANE_Status setString(const char* name, const QString& value);
    bool numberValue(const char* name, double* value) const;
    SANE_Status setNumber(const char* name, double value);
    QString modeValue(int mode) const;
    bool lineArtByDepth() const;

    SANE_Handle m_handle = nullptr;
};

// Reads one page of an open, configured device: starts it and reads every frame
// (three for a scanner that scans each colour in its own pass). A raised cancel
// flag stops the reading (SANE_STATUS_CANCELLED). Runs on a worker thread.
SANE_Status ReadPage(
    SANE_Handle handle, const std::atomic_bool& cancel, int bufferBytes, std::vector<ScanFrame>* frames);

// The user's explanation of a SANE status.
QString StatusMessage(SANE_Status status);

} // namespace scan_detail
