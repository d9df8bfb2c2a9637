#pragma once
// The shake and defocus analysis as the search sees it: the correction engine
// registers it at start-up; until then nothing can be analysed.
#include "platform/seams/seams.h"

class CLead;
class IProgress;

class IBlurAnalysis
{
public:
    static constexpr const char* kSeamName = "IBlurAnalysis";
    static IBlurAnalysis& Substitute();
    virtual ~IBlurAnalysis() = default;
    virtual bool IsAvailable() const = 0;
    // As the correction engine's AnalyzeBlur: 0 with the three measures, -1 for a
    // picture that cannot be analysed, else the library's code.
    virtual int AnalyzeBlur(CLead& image, IProgress* progress, double* shakeLength, double* shakeAngle,
        double* defocusRadius, bool showMessages)
        = 0;
    // The blur library's progress report over a progress dialog.
    virtual int BlurProgressCallback(IProgress* progress, int percent) = 0;
};
