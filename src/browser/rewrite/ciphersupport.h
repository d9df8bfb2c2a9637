#pragma once
// What the two in-place cipher runs (the selected items, and a tree folder with
// the folders below it) share: the bar the cipher asks for, the write-protection
// test, the volume named when space runs short, and putting a parked file back.
#include "store/services/progress.h"

#include <QString>
#include <memory>

class CDlgProgress;
class QFileInfo;
class QWidget;

// The cipher's bar: the dialog shows only once the cipher asks for it (a large
// file, or more than one item), and goes when the file is done.
class CCipherProgress final : public IProgress
{
public:
    explicit CCipherProgress(QWidget* owner);
    ~CCipherProgress() override;
    void SetRange(int low, int high) override;
    void SetPos(int pos) override;
    void SetText(const QString&) override { }
    int CheckCancel() override;
    void SetWindowText(const QString& caption) override;
    void Close();

private:
    CDlgProgress& Dialog();
    QWidget* m_owner;
    std::unique_ptr<CDlgProgress> m_dlg;
};

// Read-only here means no write bit at all, as the file manager shows it.
bool IsWriteProtected(const QFileInfo& file);

// Where the file system of the path is mounted: Linux has no drive letters.
QString MountPointOf(const QString& path);

// The unchanged file back under its own name, whatever the cipher left there.
void RestoreParkedFile(const QString& path, const QString& parked);
