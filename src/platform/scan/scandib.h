#pragma once
// Turning the frames that a scanner delivers for one page into a packed
// device-independent bitmap: a 40-byte BITMAPINFOHEADER, a palette for 1 and 8
// bits per pixel, then the rows bottom-up, each padded to four bytes. This is
// the form in which pages are handed to the receiving window.
//
// A page is one frame (grey or interleaved RGB) or three frames of one colour
// each (red, green and blue in any order). Samples of 1, 8 or 16 bits are taken:
//  - grey, 1 bit  -> 1-bit DIB, palette black/white (a set scanner bit is black);
//  - grey, 8/16   -> 8-bit DIB with a grey palette (16-bit samples keep their
//                    high byte; they are in the host's byte order);
//  - colour       -> 24-bit DIB (1-bit channels are off or full).
#include <QByteArray>
#include <QString>
#include <vector>

// Frame kinds, with the values the scanner interface gives them.
enum ScanFrameFormat : int {
    SCAN_FRAME_GRAY = 0,
    SCAN_FRAME_RGB = 1,
    SCAN_FRAME_RED = 2,
    SCAN_FRAME_GREEN = 3,
    SCAN_FRAME_BLUE = 4,
};

struct ScanFrame {
    int format = SCAN_FRAME_GRAY;
    int depth = 8; // bits per sample: 1, 8 or 16
    int pixelsPerLine = 0;
    int bytesPerLine = 0; // may exceed what the pixels need
    int lines = -1; // -1: unknown beforehand, counted from the data
    QByteArray data;
};

// Largest picture (pixel rows of the DIB) accepted: larger pages are refused
// rather than exhausting memory.
inline constexpr qint64 kMaxScanDibBytes = qint64(1) << 30;

// The packed DIB of one page, or an empty array when the frames do not make a
// page (no rows, mismatched sizes, unsupported depth, too large); *error (may be
// null) then says why, in English, for the log.
QByteArray MakePackedDib(const std::vector<ScanFrame>& frames, int dotsPerInch, QString* error = nullptr);

// Size fields of a packed DIB's header, for readers of the delivered pages.
struct DibInfo {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    int paletteEntries = 0;
    qint64 rowBytes = 0;
    qint64 pixelOffset = 0; // from the start of the DIB
};
// False when the block is too short or its header inconsistent.
bool ReadDibInfo(const QByteArray& dib, DibInfo* info);
