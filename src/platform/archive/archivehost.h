#pragma once
// What the backup and disc layer needs of the program above it: a progress
// window with a cancel button for its long runs, and the per-user data folder
// that holds its staging area. The album tree registers the program's own; the
// substitute shows no window, is never cancelled and finds the data folder by
// the standard locations.
#include "platform/seams/seams.h"

#include <QString>
#include <memory>

class QWidget;

class IArchiveProgress
{
public:
    virtual ~IArchiveProgress() = default;
    virtual void SetRange(int low, int high) = 0;
    // Dispatches waiting events, then moves the bar.
    virtual void SetPos(int pos) = 0;
    virtual void SetText(const QString& text) = 0;
    // Dispatches waiting events; true once the user asked to stop.
    virtual bool CheckCancel() = 0;
};

class IArchiveHost
{
public:
    static constexpr const char* kSeamName = "IArchiveHost";
    static IArchiveHost& Substitute();
    virtual ~IArchiveHost() = default;
    // A progress window over the owner, shown until the object goes.
    virtual std::unique_ptr<IArchiveProgress> OpenProgress(QWidget* owner, const QString& caption) = 0;
    // The per-user data folder and the user's documents folder, each with a
    // trailing "/".
    virtual QString UserDataFolder() = 0;
    virtual QString DocumentsFolder() = 0;
};

inline IArchiveHost& ArchiveHost()
{
    return Seam<IArchiveHost>();
}
