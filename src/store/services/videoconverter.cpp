/*
 * CreateVideoConverter asks the seam for a factory and returns a new converter the caller owns.
 * The fallback converter refuses every conversion and keeps no state, so its calls are harmless in
 * any order.
 */
#include "store/services/videoconverter.h"

namespace {

// Without the output layer nothing can be converted: every build fails.
class NoVideoConverter final : public IVideoConverter
{
public:
    bool Convert(const QString&, const QString&, int, int) override { return false; }
    void SetStopPosition(qint64) override { }
    void Run() override { }
    // Reporting the end at once keeps a polling caller from waiting forever; ReachedEnd stays
    // false, so the target does not count as a whole copy.
    bool PollComplete() override { return true; }
    bool ReachedEnd() const override { return false; }
    int GetProgressPercent() override { return 100; }
    void GetPositions(qint64* current, qint64* duration) override
    {
        // Either pointer may be null when the caller wants only one value.
        if (current)
            *current = 0;
        if (duration)
            *duration = 0;
    }
    void Stop() override { }
    bool Cleanup() override { return true; }
};

class NoVideoConverterFactory final : public IVideoConverterFactory
{
public:
    std::unique_ptr<IVideoConverter> Create() override { return std::make_unique<NoVideoConverter>(); }
};

} // namespace

IVideoConverterFactory& IVideoConverterFactory::Substitute()
{
    static NoVideoConverterFactory substitute;
    return substitute;
}

std::unique_ptr<IVideoConverter> CreateVideoConverter()
{
    return Seam<IVideoConverterFactory>().Create();
}
