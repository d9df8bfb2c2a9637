#pragma once
// The correction engine's analysis offered to the search through its seam.
#include "browser/launch/blurservices.h"

class CBlurAnalysisService final : public IBlurAnalysis
{
public:
    bool IsAvailable() const override { return true; }
    int AnalyzeBlur(CLead& image, IProgress* progress, double* shakeLength, double* shakeAngle,
        double* defocusRadius, bool showMessages) override;
    int BlurProgressCallback(IProgress* progress, int percent) override;
};
