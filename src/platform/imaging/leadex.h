#pragma once
// The program's class over the imaging control. It adds creation as a hidden
// child window with fixed failure messages, loads that catch every failure and
// repair two kinds of 1-bit pictures the control would show with the wrong
// colours, saves that leave TIFF output with the Orientation tag 1, and the two
// tables over the format ids (which take a quality, which depths they store).
#include "platform/imaging/lead.h"

#include <QByteArray>
#include <QString>

class QWidget;

class CLeadEx : public CLead
{
public:
    CLeadEx();
    ~CLeadEx() override;

    // A relay that callers may fill around a load with progress events on; the
    // class itself never reads or sets these fields.
    void* m_pProgressWnd = nullptr;
    qint32 m_nProgressFirst = 0;
    qint32 m_nProgressLast = 0;
    quint8 m_bProgressCancelled = 0;
    quint8 m_bProgressActive = 0;

    // Creates the control's window hidden at (0, 0), 32 x 32, as a child of the
    // parent. 0 on success; 1 after the failure message.
    short CreateImagingControl(QWidget* parent, int id);
    // Creates this control on the main window (id 2000); a failure shows its
    // message and ends the process with exit code 1. 0 otherwise.
    short CreateImagingControlOrExit();

    // Status: 0 success, -1 a failure found here or any fault caught, else the
    // control's own code. Page 1 is the first; mustExist 1 tests the path first.
    short LoadImageGuarded(const QString& path, short bits, qint32 page, qint32 count, qint32 mustExist);
    // The block stays the caller's; size is the number of bytes of the file in it.
    short LoadImageFromMemoryGuarded(
        const QByteArray& block, short bits, qint32 page, qint32 count, qint32 size);
    // GIF output first reduces the picture itself to the bits; TIFF-family output
    // gets the Orientation tag 1. The save's status; 1 when the saved file cannot
    // be examined.
    short SaveImageFixTiff(const QString& path, short format, short bits, short quality, qint32 pageMode);
    short SaveImageToMemoryFixTiff(QByteArray* block, short format, short bits, short quality, qint32* size);

    // Sets the Orientation tag of a little-endian TIFF stream to 1 in place.
    // 0 done; 1 the stream ends before a structure it needs (or its directories
    // run in a circle); 2 not a little-endian TIFF, an empty directory or an
    // Orientation entry of another type or count; 3 no Orientation tag.
    static int ResetTiffOrientation(unsigned char* buffer, qint64 length);

    // Whether the format's save takes a quality factor (1) or not (0).
    static int FormatHasQuality(short format);
    // Fills the mask of the depths the format stores; false when the format is in
    // the table, true (mask 0) when it is not.
    static bool GetFormatColorDepths(short format, quint32* mask);
};

// The working control of the import pipeline, created hidden at start-up: the
// picture being imported lives here from its load to its thumbnail. Nothing else
// relies on what it holds, and no paint, timer or event handler touches it (the
// import's progress dialogs let events through in the middle of a picture):
// views and commands use controls of their own.
extern CLeadEx g_WorkImage;

// TIFF-family format ids (their output starts with a TIFF header).
bool IsTiffFamilyFormat(short format);
