#pragma once
// Test videos written with the FFmpeg libraries, and their frames read back.
//
// Every frame of a test video is 160 x 120: above row 90 the left half is a
// flat colour (the first colour for the first second, the second colour after
// it) and the right half a grey ramp from 48 to 208; below row 90 a dark grey
// band (16) holds a white (235) bar 8 pixels wide that moves 4 pixels right in
// every frame. A 440 Hz tone plays throughout.
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

namespace testsupport {

enum class VideoKind {
    Mpeg1, // MPEG-1 video with MPEG audio layer 2 in an MPEG program stream (".mpg")
    Mpeg4, // MPEG-4 part 2 video with AAC in an MP4 file (".mp4")
};

struct TestVideoSpec {
    VideoKind kind = VideoKind::Mpeg1;
    double seconds = 2.0;
    int fps = 25;
    QSize size{160, 120};
    QColor first{200, 80, 40};
    QColor second{40, 120, 200};
};

// Writes the video; false (with nothing usable left) when a library refuses.
bool WriteTestVideo(const QString& path, const TestVideoSpec& spec = {});

// The regions of a frame as drawn (for an unturned frame of the given size).
QRect FlatRegion(QSize size = {160, 120});
QRect RampRegion(QSize size = {160, 120});
int BarRow(QSize size = {160, 120});
// The bar's left edge in frame n.
int BarLeft(int n, QSize size = {160, 120});

// What a video file holds, every frame decoded to RGB.
struct DecodedVideo {
    bool ok = false;
    QString container;
    QString videoCodec;
    QSize size;
    double fps = 0;
    bool audio = false;
    double seconds = 0;
    QList<QImage> frames;
};
DecodedVideo DecodeTestVideo(const QString& path, int maxFrames = 1000);

// The mean colour of a region of a frame.
QColor MeanColour(const QImage& frame, const QRect& region);
// The centre of the brightest run along a row (the bar), -1 when none.
int BrightRunCentre(const QImage& frame, int row);
// The largest step of the red channel between neighbours along a row.
int LargestStep(const QImage& frame, int row);

} // namespace testsupport
