#pragma once
// The video converter as the item browser's video conversion drives it, without
// linking the output layer that makes it: one conversion of a video file into
// an AVI file, the frames turned on the way, run in the background while the
// caller polls it. The output layer registers its factory at start-up; until
// then the substitute makes converters that convert nothing.
#include "platform/seams/seams.h"

#include <QSize>
#include <QString>
#include <memory>

class IVideoConverter
{
public:
    virtual ~IVideoConverter() = default;
    // Builds the conversion from source to target (an AVI file, created here)
    // for the two parameter bytes: the first the turn (0 none, 1 90 degrees
    // clockwise, 2 180, 3 270), the second the effect (0 none). false when it
    // cannot be built; the converter is then empty.
    virtual bool Convert(const QString& source, const QString& target, int first, int second) = 0;
    // The conversion ends, as at the end of the source, before the first frame
    // past this position (100-ns units); a preview converts only its beginning.
    virtual void SetStopPosition(qint64 position) = 0;
    // Starts the conversion built (nothing without one).
    virtual void Run() = 0;
    // true once the conversion has ended, whether it reached the end of the
    // source or failed on the way.
    virtual bool PollComplete() = 0;
    // true when the conversion ended at the end of the source: only then is the
    // target a whole copy.
    virtual bool ReachedEnd() const = 0;
    // 0 to 100; -1 once the position has not moved for more than 100 calls.
    virtual int GetProgressPercent() = 0;
    // The position reached and the duration, in 100-ns units.
    virtual void GetPositions(qint64* current, qint64* duration) = 0;
    // Ends a running conversion; the target is closed as far as it was written.
    virtual void Stop() = 0;
    // Stops and releases everything; true.
    virtual bool Cleanup() = 0;
    // After Convert refused a source for the size of its frames, that size
    // (for the user's message); empty otherwise.
    virtual QSize RefusedFrameSize() const { return {}; }
};

class IVideoConverterFactory
{
public:
    static constexpr const char* kSeamName = "IVideoConverterFactory";
    static IVideoConverterFactory& Substitute();
    virtual ~IVideoConverterFactory() = default;
    virtual std::unique_ptr<IVideoConverter> Create() = 0;
};

// A converter from the registered factory, or one that converts nothing.
std::unique_ptr<IVideoConverter> CreateVideoConverter();
