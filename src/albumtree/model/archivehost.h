#pragma once
// The backup and disc layer's windows in the program: its progress runs in the
// program's one-line progress dialog, and its staging folder lies in the
// per-user data folder the album store uses.
#include "platform/archive/archivehost.h"

class CArchiveHost final : public IArchiveHost
{
public:
    std::unique_ptr<IArchiveProgress> OpenProgress(QWidget* owner, const QString& caption) override;
    QString UserDataFolder() override;
    QString DocumentsFolder() override;
};
