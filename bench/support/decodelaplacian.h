#pragma once
// What a user would otherwise run to sort blurred pictures: the file decoded
// whole as the shake and defocus search decodes it, then OpenCV's variance of
// the Laplacian of its grey levels. The reference of the blur benchmarks.
#include "platform/imaging/leadex.h"

#include <QImage>
#include <QString>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace benchsupport {

// The variance of the Laplacian of the decoded file, or -1 when it does not
// decode; the control is left empty.
inline double DecodeLaplacianVariance(CLeadEx& control, const QString& path)
{
    if (control.LoadImageGuarded(path, 0, 1, 1, 1) != 0)
        return -1;
    const QImage img = control.PictureImage().convertToFormat(QImage::Format_RGB888);
    const cv::Mat rgb(
        img.height(), img.width(), CV_8UC3, const_cast<uchar*>(img.constBits()), size_t(img.bytesPerLine()));
    cv::Mat grey, lap;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    cv::Laplacian(grey, lap, CV_64F);
    cv::Scalar mean, dev;
    cv::meanStdDev(lap, mean, dev);
    control.SetPictureHandle(0);
    return dev[0] * dev[0];
}

} // namespace benchsupport
