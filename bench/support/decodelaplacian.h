#pragma once
// What a user would otherwise run to sort blurred pictures: the file decoded
// whole as the shake and defocus search decodes it, then OpenCV's variance of
// the Laplacian of its grey levels, taken in 16-bit integers as such a script
// takes it (the Laplacian of 8-bit levels lies within +-1020, so the variance
// is the same as in doubles, at a third of the time). The reference of the
// blur benchmarks.
#include "platform/imaging/leadex.h"

#include <QImage>
#include <QString>
#include <chrono>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace benchsupport {

// The variance of the Laplacian of the picture's grey levels.
inline double LaplacianVariance(const QImage& picture)
{
    const QImage img = picture.format() == QImage::Format_RGB888
        ? picture
        : picture.convertToFormat(QImage::Format_RGB888);
    const cv::Mat rgb(
        img.height(), img.width(), CV_8UC3, const_cast<uchar*>(img.constBits()), size_t(img.bytesPerLine()));
    cv::Mat grey, lap;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    cv::Laplacian(grey, lap, CV_16S);
    cv::Scalar mean, dev;
    cv::meanStdDev(lap, mean, dev);
    return dev[0] * dev[0];
}

// The variance of the Laplacian of the decoded file, or -1 when it does not
// decode; the control is left empty.
inline double DecodeLaplacianVariance(CLeadEx& control, const QString& path)
{
    if (control.LoadImageGuarded(path, 0, 1, 1, 1) != 0)
        return -1;
    const double variance = LaplacianVariance(control.PictureImage());
    control.SetPictureHandle(0);
    return variance;
}

// Nanoseconds taken by f(), for benchmarks that time ours and the reference
// in alternate rounds of one run.
template <typename F> long long NanosecondsOf(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace benchsupport
