#pragma once
// The free photographs of tests/data/photos given the faults a camera makes,
// for the result tests and benchmarks: a white balance set for the wrong light
// (a gain per channel on the linear light), an exposure that is too short or
// too long, a defocus (a Gaussian) and a steady straight shake, sensor grain
// and a camera JPEG; at the photograph's size, at 640x480 or at a camera's
// 4000x3000. And the arithmetic the tests judge pictures by: channel means,
// the share clipped to white, the PSNR of each channel, and the variance of the
// Laplacian a user would otherwise sort blurred pictures by.
#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <thread>
#include <vector>

namespace camerafaults {

#ifdef ORRINDA_TEST_PHOTOS
// The folder of the photographs; the tests and benchmarks that read them are
// built with its place.
inline QString PhotoDir()
{
    return QStringLiteral(ORRINDA_TEST_PHOTOS);
}

// The photograph as 24-bit RGB; a null picture when it cannot be read.
inline QImage Photo(const QString& name)
{
    const QImage img(PhotoDir() + u'/' + name);
    return img.isNull() ? img : img.convertToFormat(QImage::Format_RGB888);
}

// A 4:3 part of the photograph (the top, middle or bottom of a tall one, the
// left, middle or right of a wide one) at 640x480.
inline QImage Picture640(const QString& name, int part)
{
    const QImage photo = Photo(name);
    int w = photo.width(), h = photo.width() * 3 / 4;
    if (h > photo.height()) {
        h = photo.height();
        w = h * 4 / 3;
    }
    const int x = (photo.width() - w) * part / 2, y = (photo.height() - h) * part / 2;
    return photo.copy(x, y, w, h).scaled(640, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
#endif

// The 640x480 picture mirrored side by side and row by row into 4000x3000: a
// camera-sized picture with the photograph's own fine detail (a plain scale-up
// would blur every pixel by more than the blurs looked for). In grey levels
// when asked, which quarters the work of blurring it.
inline QImage Picture4000(const QImage& colour, bool grey = false)
{
    const QImage small = grey ? colour.convertToFormat(QImage::Format_Grayscale8)
                              : colour.convertToFormat(QImage::Format_RGB888);
    const int bpp = grey ? 1 : 3;
    QImage out(4000, 3000, small.format());
    const int w = small.width(), h = small.height();
    for (int y = 0; y < out.height(); ++y) {
        const int ty = y / h, sy = ty % 2 ? h - 1 - y % h : y % h;
        const uchar* in = small.constScanLine(sy);
        uchar* o = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            const int tx = x / w, sx = tx % 2 ? w - 1 - x % w : x % w;
            std::copy_n(in + bpp * sx, bpp, o + bpp * x);
        }
    }
    return out;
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

// What a blur is spread over: the stored levels, or the light as a lens
// spreads it (the levels turned to light and back).
enum class Light { Levels, Linear };

// Convolution with taps (dx, dy, weight), each tap between pixels shared among
// the four around it, the weights taken as a whole, borders repeated; colour
// pictures as RGB888, grey ones as their levels; rows on all cores.
struct Tap {
    double dx, dy, w;
};
inline QImage Convolve(const QImage& in, const std::vector<Tap>& taps, Light light = Light::Levels)
{
    std::map<std::pair<int, int>, float> grid;
    double total = 0;
    for (const Tap& t : taps) {
        const double fx = std::floor(t.dx), fy = std::floor(t.dy);
        const double ax = t.dx - fx, ay = t.dy - fy;
        grid[{int(fx), int(fy)}] += float(t.w * (1 - ax) * (1 - ay));
        grid[{int(fx) + 1, int(fy)}] += float(t.w * ax * (1 - ay));
        grid[{int(fx), int(fy) + 1}] += float(t.w * (1 - ax) * ay);
        grid[{int(fx) + 1, int(fy) + 1}] += float(t.w * ax * ay);
        total += t.w;
    }
    const bool grey = in.format() == QImage::Format_Grayscale8;
    const QImage src = grey ? in : in.convertToFormat(QImage::Format_RGB888);
    const int w = src.width(), h = src.height(), bpp = grey ? 1 : 3;
    QImage out(w, h, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    const bool linear = light == Light::Linear;
    std::array<float, 256> value{};
    for (int v = 0; v < 256; ++v)
        value[size_t(v)] = linear ? float(ToLinear(v)) : float(v);
    const float scale = total > 0 ? float(1.0 / total) : 1.0f;
    auto rows = [&](int from, int to) {
        std::vector<float> acc(size_t(w) * size_t(bpp));
        for (int y = from; y < to; ++y) {
            std::fill(acc.begin(), acc.end(), 0.0f);
            for (const auto& [at, wt] : grid) {
                if (wt <= 0)
                    continue;
                // out(x, y) = sum k(dx, dy) in(x - dx, y - dy)
                const uchar* line = src.constScanLine(std::clamp(y - at.second, 0, h - 1));
                // Inside, a straight run; the borders repeat their pixel.
                const int x0 = std::clamp(at.first, 0, w), x1 = std::clamp(w + at.first, 0, w);
                for (int x = 0; x < x0; ++x)
                    for (int c = 0; c < bpp; ++c)
                        acc[size_t(bpp * x + c)] += wt * value[line[c]];
                const uchar* shifted = line - bpp * at.first;
                float* a = acc.data();
                for (int i = bpp * x0; i < bpp * x1; ++i)
                    a[i] += wt * value[shifted[i]];
                for (int x = x1; x < w; ++x)
                    for (int c = 0; c < bpp; ++c)
                        acc[size_t(bpp * x + c)] += wt * value[line[bpp * (w - 1) + c]];
            }
            uchar* o = out.scanLine(y);
            for (int i = 0; i < bpp * w; ++i)
                o[i] = uchar(linear ? ToLevel(acc[size_t(i)] * scale)
                                    : std::clamp(int(std::lround(acc[size_t(i)] * scale)), 0, 255));
        }
    };
    const int threads = std::max(1, int(std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(rows, h * t / threads, h * (t + 1) / threads);
    for (std::thread& t : pool)
        t.join();
    return out;
}

// A Gaussian defocus of sigma pixels: on the levels in two passes (along the
// rows, then the columns); in linear light over the whole disc at once.
inline QImage Defocus(const QImage& in, double sigma, Light light = Light::Levels)
{
    const int r = int(std::ceil(3 * sigma));
    if (light == Light::Linear) {
        std::vector<Tap> taps;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                taps.push_back(
                    {double(dx), double(dy), std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma))});
        return Convolve(in, taps, light);
    }
    std::vector<Tap> row, column;
    double sum = 0;
    for (int k = -r; k <= r; ++k)
        sum += std::exp(-k * k / (2 * sigma * sigma));
    for (int k = -r; k <= r; ++k) {
        const double v = std::exp(-k * k / (2 * sigma * sigma)) / sum;
        row.push_back({double(k), 0, v});
        column.push_back({0, double(k), v});
    }
    return Convolve(Convolve(in, row), column);
}

// A steady straight shake: the picture spread evenly along a path of the length
// at the angle (degrees anticlockwise as seen), centred on each pixel; on the
// levels every half pixel of the path, in linear light at the whole pixels
// nearest to those points.
inline QImage Shake(const QImage& in, double length, double angle, Light light = Light::Levels)
{
    std::vector<Tap> taps;
    const double c = std::cos(angle * M_PI / 180), s = std::sin(angle * M_PI / 180);
    if (light == Light::Linear) {
        const int n = std::max(2, int(std::ceil(length * 2)));
        for (int i = 0; i < n; ++i) {
            const double t = length * (double(i) / (n - 1) - 0.5);
            taps.push_back({double(std::lround(t * c)), double(std::lround(-t * s)), 1.0});
        }
        return Convolve(in, taps, light);
    }
    const int steps = int(std::ceil(length * 2));
    for (int i = 0; i <= steps; ++i) {
        const double t = -length / 2 + length * i / steps;
        taps.push_back({t * c, -t * s, 1.0 / (steps + 1)});
    }
    return Convolve(in, taps);
}

// Sensor grain of about two levels, then a JPEG at quality 90 as a camera
// writes it, colour or grey as the picture is.
inline QByteArray CameraJpeg(const QImage& scene, quint32 seed)
{
    const bool grey = scene.format() == QImage::Format_Grayscale8;
    QImage img = grey ? scene.copy() : scene.convertToFormat(QImage::Format_RGB888);
    QRandomGenerator rng(seed);
    const int bytes = img.width() * (grey ? 1 : 3);
    for (int y = 0; y < img.height(); ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < bytes; x += 8) {
            // One draw gives eight grains.
            quint64 bits = rng.generate64();
            for (int k = x; k < std::min(bytes, x + 8); ++k, bits >>= 8)
                line[k] = uchar(std::clamp(int(line[k]) + int((bits & 0xFF) % 5) - 2, 0, 255));
        }
    }
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 90);
    return out;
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

// The variance of the 4-neighbour Laplacian of the luminance.
inline double LaplacianVariance(const QImage& picture)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB888);
    const int w = img.width(), h = img.height();
    std::vector<float> luma(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar* p = img.constScanLine(y);
        for (int x = 0; x < w; ++x)
            luma[size_t(y) * size_t(w) + size_t(x)]
                = 0.299f * p[3 * x] + 0.587f * p[3 * x + 1] + 0.114f * p[3 * x + 2];
    }
    double sum = 0, squares = 0;
    size_t n = 0;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            const float* p = luma.data() + size_t(y) * size_t(w) + size_t(x);
            const double v = double(p[-1]) + p[1] + p[-w] + p[w] - 4.0 * p[0];
            sum += v;
            squares += v * v;
            ++n;
        }
    const double mean = sum / double(n);
    return squares / double(n) - mean * mean;
}

} // namespace camerafaults
