#pragma once
// Configurable fakes of the item pipeline's seams: the hosts of the item
// transfers and of the folder information, with the progress dialogs they hand
// out. Install them with a ScopedSeams:
//     testsupport::FakeItemTransferHost host;
//     ScopedSeams seams(SeamSet().set<IItemTransferHost>(&host));
#include "pipeline/sync/folderinfo.h"
#include "pipeline/transfer/itemtransfer.h"
#include "platform/ui/messagebox.h"
#include "store/services/progress.h"

#include <QList>
#include <QString>

namespace testsupport {

class FakeCopyProgress : public ICopyProgress
{
public:
    int operation = 0; // the last SetOperation code
    bool cancel = false; // CheckCancel answers 1 while set
    QString first; // the first text of the last SetTexts

    void SetOperation(int code) override { operation = code; }
    void SetTexts(const QString& a, const QString&) override { first = a; }
    int CheckCancel() override { return cancel ? 1 : 0; }
};

class FakeItemTransferHost : public IItemTransferHost
{
public:
    FakeCopyProgress dlg;
    int shown = 0; // copy progress dialogs shown
    int closed = 0; // and closed
    QList<int> duplicated; // entries the data pane was asked to duplicate
    int duplicateResult = TR_DONE;

    ICopyProgress* ShowCopyProgress() override;
    void CloseCopyProgress(ICopyProgress*) override { ++closed; }
    IImportProgress* ShowImportProgress() override { return nullptr; }
    void CloseImportProgress(IImportProgress*) override { }
    // The program's shown list stands for the browser's.
    const CItemPtrArray& ShownItems() override;
    int DuplicateEntry(ICopyProgress*, int index) override;
};

class FakeProgress : public IProgress
{
public:
    int cancelAfter = -1; // cancel on this CheckCancel call (from 0); -1 never
    int checks = 0;
    int high = -1; // the upper end of the last SetRange

    void SetRange(int, int h) override { high = h; }
    void SetPos(int) override { }
    void SetText(const QString&) override { }
    int CheckCancel() override { return checks++ == cancelAfter ? 1 : 0; }
    void SetWindowText(const QString&) override { }
};

class FakeFolderInfoHost : public IFolderInfoHost
{
public:
    FakeProgress progress;
    QString caption; // of the last progress dialog
    QString text;
    int destroyed = 0; // progress dialogs destroyed
    AlbumPropertyData shown; // what the last album property dialog showed
    int answer = IDOK; // the album property dialog's answer

    IProgress* CreateProgressText(const QString& c, const QString& t) override;
    void DestroyProgress(IProgress*) override { ++destroyed; }
    int ShowAlbumProperty(const AlbumPropertyData& data) override;
};

} // namespace testsupport
