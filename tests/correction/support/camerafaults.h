#pragma once
// The free photographs of tests/data/photos given the faults a camera makes:
// a white balance set for the wrong light (a gain per channel on the linear
// light), an exposure that is too short or too long (one gain on the light),
// a defocus (a Gaussian) and a shake (a straight line), at the photograph's
// size or scaled up to a camera's 4000 x 3000. And the arithmetic the result
// tests judge pictures by: channel means, the share clipped to white, the
// PSNR of each channel.
#include <QImage>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace camerafaults {

inline QImage Photo(const char* name)
{
    const QImage img(QStringLiteral(ORRINDA_TEST_PHOTOS "/") + QLatin1String(name));
    return img.isNull() ? img : img.convertToFormat(QImage::Format_RGB888);
}

inline double ToLinear(int level)
{
    const double x = level / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

inline int ToLevel(double light)
{
    light = std::clamp(light, 0.0, 1.0);
    const double v = light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1.0 / 2.4) - 0.055;
    return std::clamp(int(std::lround(v * 255.0)), 0, 255);
}

// The light of each channel times its gain, clipped as a sensor clips.
inline QImage LightGain(const QImage& photo, double red, double green, double blue)
{
    std::array<std::array<uchar, 256>, 3> table{};
    const double gain[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            table[size_t(c)][size_t(v)] = uchar(ToLevel(ToLinear(v) * gain[c]));
    QImage out = photo.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < out.height(); ++y) {
        uchar* p = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 3)
            for (int c = 0; c < 3; ++c)
                p[c] = table[size_t(c)][p[c]];
    }
    return out;
}

struct Cast {
    const char* name;
    double gain[3];
};

// White balance set for the wrong light: too warm, too cool, a green and a
// magenta tint.
inline const std::array<Cast, 4>& Casts()
{
    static const std::array<Cast, 4> casts = {{{"orange", {1.35, 1.0, 0.65}}, {"blue", {0.75, 0.95, 1.3}},
        {"green", {0.85, 1.15, 0.85}}, {"magenta", {1.2, 0.85, 1.15}}}};
    return casts;
}

inline QImage Scaled(const QImage& photo, int w, int h)
{
    return photo.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(
            photo.format() == QImage::Format_Grayscale8 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
}

// A convolution with the given taps (offset x, offset y, weight), the edges
// repeated, in linear light as a lens blurs it.
struct Tap {
    int dx, dy;
    double w;
};

inline QImage Convolve(const QImage& photo, const std::vector<Tap>& taps)
{
    const bool grey = photo.format() == QImage::Format_Grayscale8;
    const QImage in = grey ? photo : photo.convertToFormat(QImage::Format_RGB888);
    const int channels = grey ? 1 : 3;
    const int w = in.width(), h = in.height();
    QImage out(w, h, in.format());
    double total = 0;
    for (const Tap& t : taps)
        total += t.w;
    std::array<double, 256> lin{};
    for (int v = 0; v < 256; ++v)
        lin[size_t(v)] = ToLinear(v);
    for (int y = 0; y < h; ++y) {
        uchar* o = out.scanLine(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                double sum = 0;
                for (const Tap& t : taps) {
                    const int sx = std::clamp(x + t.dx, 0, w - 1), sy = std::clamp(y + t.dy, 0, h - 1);
                    sum += t.w * lin[in.constScanLine(sy)[sx * channels + c]];
                }
                o[x * channels + c] = uchar(ToLevel(sum / total));
            }
    }
    return out;
}

inline QImage Defocus(const QImage& photo, double sigma)
{
    std::vector<Tap> taps;
    const int r = int(std::ceil(3 * sigma));
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            taps.push_back({dx, dy, std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma))});
    return Convolve(photo, taps);
}

// A straight shake of the given length (pixels) and angle (degrees), its
// path sampled every half pixel.
inline QImage Shake(const QImage& photo, double length, double degrees)
{
    std::vector<Tap> taps;
    const double a = degrees * M_PI / 180.0;
    const int n = std::max(2, int(std::ceil(length * 2)));
    for (int i = 0; i < n; ++i) {
        const double s = length * (double(i) / (n - 1) - 0.5);
        taps.push_back({int(std::lround(s * std::cos(a))), int(std::lround(-s * std::sin(a))), 1.0});
    }
    return Convolve(photo, taps);
}

struct Means {
    std::array<double, 3> m{};
    double operator[](int c) const { return m[size_t(c)]; }
    double Luma() const { return 0.299 * m[0] + 0.587 * m[1] + 0.114 * m[2]; }
};

inline Means MeansOf(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    Means s;
    std::array<double, 3> sum{};
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* p = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x, p += 3)
            for (int c = 0; c < 3; ++c)
                sum[size_t(c)] += p[c];
    }
    const double n = double(rgb.width()) * rgb.height();
    for (int c = 0; c < 3; ++c)
        s.m[size_t(c)] = sum[size_t(c)] / n;
    return s;
}

// The largest difference of one channel's mean between two pictures.
inline double MeanError(const Means& a, const Means& b)
{
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// The share of pixels with a channel at 255.
inline double WhiteShare(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    double n = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* p = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x, p += 3)
            if (p[0] == 255 || p[1] == 255 || p[2] == 255)
                n += 1;
    }
    return n / (double(rgb.width()) * rgb.height());
}

// The PSNR of one channel of `a` against `b` (same size), in decibels.
inline double ChannelPsnr(const QImage& a, const QImage& b, int channel)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int col = 0; col < x.width(); ++col) {
            const double d = double(p[3 * col + channel]) - double(q[3 * col + channel]);
            sum += d * d;
        }
    }
    const double mse = sum / (double(x.width()) * x.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace camerafaults
