/*
 * Forwards the analysis interface to the free functions of the same names; the leading :: is
 * needed, as the bare name would call the member itself without end.
 */
#include "correction/blur/bluranalysisservice.h"

#include "correction/blur/analyzeblur.h"
#include "correction/blur/blurprogress.h"

int CBlurAnalysisService::AnalyzeBlur(CLead& image, IProgress* progress, double* shakeLength,
    double* shakeAngle, double* defocusRadius, bool showMessages)
{
    return ::AnalyzeBlur(image, progress, shakeLength, shakeAngle, defocusRadius, showMessages);
}

int CBlurAnalysisService::BlurProgressCallback(IProgress* progress, int percent)
{
    return ::BlurProgressCallback(progress, percent);
}
