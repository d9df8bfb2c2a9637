#pragma once
// The reading of pages runs in a process of its own, the scan reader
// (orrinda_scanreader, beside the program). SANE backends read the device on
// threads of their own and end them with an asynchronous cancel; a thread
// cancelled inside the allocator leaves its lock held, and a later thread of the
// process then waits on it for ever. In a process that lives for one scan, that
// can at worst stop the reader, which the program ends when the user cancels;
// the program itself never waits on the backend's threads.
//
// The reader opens the device, applies the settings and reads the pages. It
// writes records to descriptor 3: one byte of kind, the status (int32) and the
// length (uint32) of what follows, in the host's byte order:
//   'O' the device was opened (status), 'A' the settings were applied (status),
//   'P' one page as a packed DIB, 'E' the scan ended (status).
// Its standard input is the cancel: a byte or the end of input stops the scan
// after the read in hand.
#include "platform/scan/scanlibrary.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <sane/sane.h>
#include <sys/types.h>

namespace scan_detail {

// What the reader is asked to do.
struct ReaderRequest {
    ScanSettings settings;
    bool feederAllowed = false; // read every sheet when the source feeds them
    int bufferBytes = 64 * 1024;
};

// The program that reads the pages: beside the program, else the build tree's.
QString ScanReaderProgram();
// For tests: another program in its place (empty: the usual one again).
void SetScanReaderProgram(const QString& path);

// One record of the reader.
struct ReaderRecord {
    char kind = 0;
    SANE_Status status = SANE_STATUS_GOOD;
    QByteArray data;
};

// One running reader, seen from the program.
class ScanReaderProcess
{
public:
    ScanReaderProcess() = default;
    ~ScanReaderProcess(); // ends the reader (see finish())
    ScanReaderProcess(const ScanReaderProcess&) = delete;
    ScanReaderProcess& operator=(const ScanReaderProcess&) = delete;

    // Starts the reader; false when it cannot be started.
    bool start(const ReaderRequest& request);

    enum ReadResult { Record, Ended, Broken };
    // Waits for the next record. Ended: the reader closed its output; Broken:
    // the output does not follow the record form. A raised cancel is passed on
    // to the reader, and a reader that has not ended kCancelGraceMs after it is
    // killed.
    ReadResult read(ReaderRecord* record, const std::atomic_bool* cancel = nullptr);

    // Asks the reader to stop after the read in hand.
    void cancel();
    // Waits for the reader to end, up to graceMs, then kills it.
    void finish(int graceMs);

    static constexpr int kCancelGraceMs = 3000;
    static constexpr int kEndGraceMs = 5000;

private:
    bool fill(char* at, size_t bytes, const std::atomic_bool* cancel);

    pid_t m_pid = -1;
    int m_data = -1; // the reader's records
    int m_control = -1; // the reader's standard input
    qint64 m_cancelledAt = -1; // monotonic ms
};

// The reader's own work, for its main(): arguments device, mode, resolution,
// source, feeder allowed (0/1), read buffer bytes. Returns the exit code.
int RunScanReader(int argc, char** argv);

} // namespace scan_detail
