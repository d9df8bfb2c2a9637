/*
 * Supplies the fallback archive host, whose progress object ignores updates and never reports a
 * cancel, and whose folders come from QStandardPaths.
 */
#include "platform/archive/archivehost.h"

#include <QStandardPaths>

namespace {

class SilentProgress final : public IArchiveProgress
{
public:
    void SetRange(int, int) override { }
    void SetPos(int) override { }
    void SetText(const QString&) override { }
    bool CheckCancel() override { return false; }
};

class PlainArchiveHost final : public IArchiveHost
{
public:
    std::unique_ptr<IArchiveProgress> OpenProgress(QWidget*, const QString&) override
    {
        return std::make_unique<SilentProgress>();
    }
    QString UserDataFolder() override
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Tavrenco/Orrinda2/");
    }
    QString DocumentsFolder() override
    {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u'/';
    }
};

} // namespace

// The host is built on the first call and lives until the process ends, so the returned reference
// stays valid for callers that keep it.
IArchiveHost& IArchiveHost::Substitute()
{
    static PlainArchiveHost host;
    return host;
}
