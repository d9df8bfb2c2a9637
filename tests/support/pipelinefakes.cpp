/*
 * Keeps what the transfer and folder-information code passes in, in public fields a test reads
 * afterwards, and answers with values the test can set beforehand.
 */
#include "support/pipelinefakes.h"

#include "platform/ui/messagebox.h"
#include "store/desktop/desktopmanager.h"

namespace testsupport {

ICopyProgress* FakeItemTransferHost::ShowCopyProgress()
{
    ++shown;
    // Each call hands out the same member, so its cancel flag and last texts carry over between
    // dialogs.
    return &dlg;
}

const CItemPtrArray& FakeItemTransferHost::ShownItems()
{
    return g_ItemArray;
}

int FakeItemTransferHost::DuplicateEntry(ICopyProgress*, int index)
{
    duplicated << index;
    return duplicateResult;
}

IProgress* FakeFolderInfoHost::CreateProgressText(const QString& c, const QString& t)
{
    caption = c;
    text = t;
    return &progress;
}

int FakeFolderInfoHost::ShowAlbumProperty(const AlbumPropertyData& data)
{
    shown = data;
    return answer;
}

} // namespace testsupport
