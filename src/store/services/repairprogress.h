#pragma once
// The window an album's repair shows while it runs. The repair reads the
// damaged file on a thread of its own; the user-interface thread waits in this
// window, which reports how far it is and offers to stop. The application
// shell registers its progress dialog at start-up; until then (and in tests
// that install nothing else) the substitute shows nothing and never stops.
#include "platform/seams/seams.h"
#include "store/services/progress.h"

#include <QString>
#include <memory>

class IRepairProgress
{
public:
    static constexpr const char* kSeamName = "IRepairProgress";
    static IRepairProgress& Substitute();
    virtual ~IRepairProgress() = default;
    // A window with a bar from 0 to 1000 and a way to stop; nullptr for none.
    virtual std::unique_ptr<IProgress> Open(const QString& caption) = 0;
};

// The registered window, or the substitute.
inline IRepairProgress& RepairProgress()
{
    return Seam<IRepairProgress>();
}
