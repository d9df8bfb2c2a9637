/*
 * Both scan entry points differ only in the request they hand to acquire, which resets the
 * session, sets the transfer and then acquires, in that order.
 */
#include "pipeline/scanner/newscanner.h"

#include "platform/scan/scanlibrary.h"

#include <QWidget>

CNewScanner::~CNewScanner() = default;

int CNewScanner::acquire(QWidget* mainFrame, QWidget* dataPane, int request)
{
    ScanReset(-1);
    // Pages as packed DIBs with the 40-byte header, read 64 KiB at a time, one
    // page per event.
    ScanSetupTransfer(1, 3, 0x40, 1);
    const int result = ScanAcquirePages(mainFrame, dataPane, request, SCAN_ALLOW_ALL);
    // Library results 0 and 1 both become 1; anything else, such as -1 or 2, becomes 0.
    return result == 0 || result == 1 ? 1 : 0;
}

int CNewScanner::ScanAcquire(QWidget* mainFrame, QWidget* dataPane, int)
{
    return acquire(mainFrame, dataPane, SCAN_REQUEST_DIALOG);
}

int CNewScanner::ScanAcquireHot(QWidget* mainFrame, QWidget* dataPane, int)
{
    return acquire(mainFrame, dataPane, SCAN_REQUEST_HOT);
}

int CNewScanner::ScanQuery(QWidget*)
{
    qint32 count = 0;
    qint32 chosen = 0;
    char vendor[kScanTextBytes];
    char model[kScanTextBytes];
    // These locals end with the call, so the caller learns nothing of the choice.
    ScanSelectSource(&count, vendor, model, &chosen);
    return 0;
}

int CNewScanner::ScanReset(int value)
{
    return ScanResetSession(value);
}
