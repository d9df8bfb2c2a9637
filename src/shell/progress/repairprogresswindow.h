#pragma once
// The progress window of an album's repair: the plain bar dialog, shown once
// the repair has gone on for a moment, whose Cancel stops the repair.
#include "store/services/repairprogress.h"

class CRepairProgressWindow final : public IRepairProgress
{
public:
    std::unique_ptr<IProgress> Open(const QString& caption) override;
};
