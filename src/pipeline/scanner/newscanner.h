#pragma once
// The main frame's thin wrapper over the scanning library: a scan started by
// command, a scan asked for by the scanner itself (hot scan), the choice of the
// current scanner, and the reset of the library's session. It keeps nothing
// between calls; whether a scan runs is known to the library and to the frame.
class QWidget;

class CNewScanner
{
public:
    static constexpr const char* kClassName = "CNewScanner";

    CNewScanner() = default;
    virtual ~CNewScanner();

    // A scan with the settings dialog. mainFrame receives the pages while the call
    // runs; dataPane may be null; the third value is not used. 1 when the scan
    // ran, else 0.
    int ScanAcquire(QWidget* mainFrame, QWidget* dataPane, int unused);
    // The same with the current scanner and its last settings, without a dialog.
    int ScanAcquireHot(QWidget* mainFrame, QWidget* dataPane, int unused);
    // Lets the user choose the current scanner; always 0.
    int ScanQuery(QWidget* unused);
    // Resets the library's session with the value given; the library's result.
    int ScanReset(int value);

private:
    int acquire(QWidget* mainFrame, QWidget* dataPane, int request);
};
