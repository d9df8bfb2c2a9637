/*
 * Turns the blur library's percent into a bar position and a stop answer, the trampoline first
 * restoring the dialog's type from the untyped context.
 */
#include "correction/blur/blurprogress.h"

#include "store/services/progress.h"

int BlurProgressCallback(IProgress* progress, int percent)
{
    if (!progress)
        return 0;
    if (percent < 0 || percent > 100)
        return 1;
    progress->SetPos(percent);
    return progress->CheckCancel() ? 1 : 0;
}

int BlurProgressTrampoline(void* progress, int percent)
{
    return BlurProgressCallback(static_cast<IProgress*>(progress), percent);
}
