#pragma once
// Single decoded frames of a video file, for the thumbnails, the HTML gallery,
// the correction of videos and the movie player's picture extraction. A user makes
// a grabber as a local object, opens the file, grabs one frame (or grabs with 0
// again until one comes), copies the pixels out with the format fields and drops
// the grabber.
//
// Frames come out as the pixel rows of a 24-bit bottom-up DIB (blue, green, red,
// each row padded to four bytes), described by the BITMAPINFOHEADER inside
// m_VideoFormat; VfgFrameAsBmp prefixes the 14-byte file header and that header
// to make a BMP file image. Decoding is synchronous: GrabFrame seeks to the key frame
// before the time and decodes forward, without sleeping or polling.
#include "platform/video/framememory.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#pragma pack(push, 2)
struct VfgRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The 40-byte bitmap information header of a DIB, field for field.
struct VfgBitmapInfoHeader {
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0; // positive: the rows run bottom-up
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
#pragma pack(pop)

// The format of the delivered frames: source and target rectangles, bit rate, bit
// error rate, average time per frame (100-ns units) and the bitmap header.
struct VfgVideoInfoHeader {
    VfgRect rcSource;
    VfgRect rcTarget;
    uint32_t dwBitRate = 0;
    uint32_t dwBitErrorRate = 0;
    int64_t AvgTimePerFrame = 0;
    VfgBitmapInfoHeader bmiHeader;
};
static_assert(sizeof(VfgBitmapInfoHeader) == 40, "a DIB header is 40 bytes");
static_assert(sizeof(VfgVideoInfoHeader) == 88, "the video format is 88 bytes");

// Kinds of stream the probe tells apart; each sets how far before the asked time
// the seek lands.
enum VideoStreamKind : int32_t {
    VSK_OTHER = 0,
    VSK_MPEG1 = 1,
    VSK_MPEG2_PROGRAM = 6,
    VSK_AVI = 7,
    VSK_VGM = 8,
    VSK_WINDOWS_MEDIA = 50,
};

class CVideoFrameGrabber
{
public:
    CVideoFrameGrabber();
    ~CVideoFrameGrabber();
    CVideoFrameGrabber(const CVideoFrameGrabber&) = delete;
    CVideoFrameGrabber& operator=(const CVideoFrameGrabber&) = delete;

    // Probes the file and opens its video stream. false on any failure (no video
    // stream, an unknown codec, a broken file); nothing is shown.
    bool Open(const QString& path);
    // The pixels of the frame shown at that time (the first frame for 0), or null
    // when there is none (past the end, undecodable, not open). Valid until the
    // next call or the destruction.
    unsigned char* GrabFrame(int32_t ms);
    // Closes the file and frees the frame; false when nothing was open.
    bool ReleaseGraph();

    // The stream kind of the probe, and the display aspect ratio (reduced).
    int32_t m_nStreamKind = VSK_OTHER;
    int32_t m_nPreferredAspectX = 0;
    int32_t m_nPreferredAspectY = 0;
    // Bytes of a frame's rows: as the file's header claims after Open, as the
    // frame decoded after a grab (the buffer is taken then, at that size).
    int32_t m_nFrameBufferSize = 0;
    // How far before the asked time (ms, negative) the seek aims.
    int32_t m_nFrameOffset = -333;
    // Start time (100-ns units) of the frame decoded last.
    int64_t m_llLastSampleTime = 0;
    VfgVideoInfoHeader m_VideoFormat;

    // The stream kind by container and codec names, and a path ending in ".mpg" or
    // ".mpeg" for an unknown kind; for the probe and its tests.
    static int32_t StreamKindFor(const char* containerName, int codecId, const QString& path);
    // The buffer size for a format: biSizeImage, or when that is 0 the height times
    // the row of 3 x width bytes padded to four. -1 when it does not fit.
    static int64_t FrameBufferSizeFor(const VfgBitmapInfoHeader& header);

private:
    // Converts the decoded frame into the buffer; false when it cannot be shown.
    bool deliver(int64_t start);

    struct State;
    std::unique_ptr<State> m_state;
    FrameBuffer m_frame;
};

// A frame's rows as a whole BMP file image: the 14-byte file header, the
// frame's 40-byte information header and imageSize bytes of its rows.
QByteArray VfgFrameAsBmp(const VfgBitmapInfoHeader& header, const unsigned char* bits, qint64 imageSize);
