/*
 * Supplies the blur analysis used until a real one registers: a stateless object that answers -1
 * and leaves the three measures untouched.
 */
#include "browser/launch/blurservices.h"

namespace {

class NoBlurAnalysis final : public IBlurAnalysis
{
public:
    bool IsAvailable() const override { return false; }
    int AnalyzeBlur(CLead&, IProgress*, double*, double*, double*, bool) override { return -1; }
    int BlurProgressCallback(IProgress*, int) override { return 0; }
};

} // namespace

IBlurAnalysis& IBlurAnalysis::Substitute()
{
    static NoBlurAnalysis none;
    return none;
}
