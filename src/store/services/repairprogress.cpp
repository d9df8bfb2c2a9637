/*
 * Gives a null window for every repair, so callers must test the pointer before they report
 * progress.
 */
#include "store/services/repairprogress.h"

namespace {

class SubstituteRepairProgress final : public IRepairProgress
{
public:
    std::unique_ptr<IProgress> Open(const QString&) override { return nullptr; }
};

} // namespace

IRepairProgress& IRepairProgress::Substitute()
{
    static SubstituteRepairProgress substitute;
    return substitute;
}
