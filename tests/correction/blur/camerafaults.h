#pragma once
// Camera-sized pictures made from the free photographs of tests/data/photos and
// the blurs cameras make (a Gaussian defocus, a steady straight shake, sensor
// grain and a camera JPEG), and the variance of the Laplacian that a user would
// otherwise sort blurred pictures by; shared by the blur tests and benchmarks.
#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QString>
#include <algorithm>
#include <cmath>
#include <map>
#include <thread>
#include <vector>

namespace blurtest {

// The folder of the photographs; the tests and benchmarks that read them are
// built with its place.
inline QString PhotoDir()
{
    return QStringLiteral(ORRINDA_TEST_PHOTOS);
}

inline QImage Photo(const QString& name)
{
    QImage img(PhotoDir() + u'/' + name);
    return img.convertToFormat(QImage::Format_RGB888);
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

// Convolution with taps (dx, dy, weight) summing to 1, each tap shared among
// the four pixels around it, borders repeated; rows on all cores.
struct Tap {
    double dx, dy, w;
};
inline QImage Convolve(const QImage& in, const std::vector<Tap>& taps)
{
    std::map<std::pair<int, int>, float> grid;
    for (const Tap& t : taps) {
        const double fx = std::floor(t.dx), fy = std::floor(t.dy);
        const double ax = t.dx - fx, ay = t.dy - fy;
        grid[{int(fx), int(fy)}] += float(t.w * (1 - ax) * (1 - ay));
        grid[{int(fx) + 1, int(fy)}] += float(t.w * ax * (1 - ay));
        grid[{int(fx), int(fy) + 1}] += float(t.w * (1 - ax) * ay);
        grid[{int(fx) + 1, int(fy) + 1}] += float(t.w * ax * ay);
    }
    // Colour pictures as RGB888, grey ones as their levels.
    const bool grey = in.format() == QImage::Format_Grayscale8;
    const int w = in.width(), h = in.height(), bpp = grey ? 1 : 3;
    QImage out(w, h, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    auto rows = [&](int from, int to) {
        std::vector<float> acc(size_t(w) * size_t(bpp));
        for (int y = from; y < to; ++y) {
            std::fill(acc.begin(), acc.end(), 0.0f);
            for (const auto& [at, wt] : grid) {
                if (wt <= 0)
                    continue;
                // out(x, y) = sum k(dx, dy) in(x - dx, y - dy)
                const uchar* line = in.constScanLine(std::clamp(y - at.second, 0, h - 1));
                // Inside, a straight run; the borders repeat their pixel.
                const int x0 = std::clamp(at.first, 0, w), x1 = std::clamp(w + at.first, 0, w);
                for (int x = 0; x < x0; ++x)
                    for (int c = 0; c < bpp; ++c)
                        acc[size_t(bpp * x + c)] += wt * line[c];
                const uchar* shifted = line - bpp * at.first;
                float* a = acc.data();
                for (int i = bpp * x0; i < bpp * x1; ++i)
                    a[i] += wt * shifted[i];
                for (int x = x1; x < w; ++x)
                    for (int c = 0; c < bpp; ++c)
                        acc[size_t(bpp * x + c)] += wt * line[bpp * (w - 1) + c];
            }
            uchar* o = out.scanLine(y);
            for (int i = 0; i < bpp * w; ++i)
                o[i] = uchar(std::clamp(int(std::lround(acc[size_t(i)])), 0, 255));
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

inline QImage Defocus(const QImage& in, double sigma)
{
    const int r = int(std::ceil(3 * sigma));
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
// at the angle (degrees anticlockwise as seen).
inline QImage Shake(const QImage& in, double length, double angle)
{
    std::vector<Tap> taps;
    const double c = std::cos(angle * M_PI / 180), s = std::sin(angle * M_PI / 180);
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

} // namespace blurtest
