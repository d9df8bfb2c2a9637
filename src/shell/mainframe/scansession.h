#pragma once
// The frame's scanning: the scan command, the scanner choice and the hot scan
// asked for by another process. The scanning library hands each page to the
// frame's window while it scans; the session stores it as a numbered bitmap
// file and, when the library returns, imports the stored pages into the
// current folder. The frame owns it and hands it the pages that reach its
// window.
#include "pipeline/scanner/newscanner.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

class CMainFrame;
class QWidget;

class CScanSession
{
public:
    explicit CScanSession(CMainFrame& frame);

    // Whether pictures may be brought into the folder selected now (the scan
    // and the import commands): a folder of a writable album, in the folder
    // tree.
    bool OnUpdateScan() const;
    // The scan command: the library's dialog, then the import of its pages.
    void OnScan();
    // Lets the user choose the current scanner.
    void SelectScanner();
    // The scan another process asked for, into the first writable album.
    void ServeHotScan();
    // One event of the scanning library: code 1 brings a page (a packed DIB).
    int OnScannerPage(int code, const QByteArray& dib);
    // Empties the page folder and puts the pages kept from a scan that found no
    // folder at its head.
    int PrepareScanOutput();
    void ImportScannedPages();
    QString MakeScanTitle() const;
    // Writes the page as a bitmap file through a temporary name; false (nothing
    // left at path) when the page is not a usable picture or cannot be written.
    static bool SaveDIBAsBitmapFile(const QString& path, const QByteArray& dib);

    // The clock of the scan titles (the local time unless a test sets one).
    std::function<QDateTime()> m_scanClock;
    // The number the next page is stored under.
    int m_nScanPageNo = 1;

private:
    // The main view's pane, the owner of the library's windows besides the frame.
    QWidget* pane() const;

    CMainFrame& m_frame;
    QString m_strScanOutDir;
    CNewScanner m_scanner;
};
