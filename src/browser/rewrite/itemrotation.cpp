/*
 * Runs the rotation operation between BeginModalState and EndModalState and connects it to the
 * user interface through two callbacks: one updates the progress dialog and polls its cancel
 * button before an item, the other hands a video to RotateVideoFile. Messages gathered by the
 * operation are shown afterwards, with the dialog already hidden but the frame still modal.
 */
#include "browser/rewrite/itemrotation.h"

#include "browser/operations/rotateitems.h"
#include "browser/rewrite/videoconversion.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/browserframe.h"
#include "shell/progress/dlgcopyprogress.h"
#include "store/files/itempath.h"

CItemRotation::CItemRotation(IBrowserFrame& frame, std::function<IMoviePlayer*()> player)
    : m_frame(frame)
    , m_player(std::move(player))
{
}

ItemChanges CItemRotation::Run(int angle, const QList<qint32>& itemNos)
{
    m_frame.Window()->activateWindow();
    m_frame.BeginModalState();
    CDlgCopyProgress dlg;
    dlg.SetOperation(2);
    dlg.SetTexts(QString(), QString());
    (void)dlg.Create(m_frame.Window());
    dlg.hide();

    // The first callback holds a reference to the local dialog, so these options must not outlive
    // this call.
    itemops::RotateOptions options;
    options.beforeItem = [&dlg](const ItemData& item) {
        // A video's conversion shows a bar of its own.
        dlg.setVisible(item.ItemType == IT_PICTURE);
        dlg.SetTexts(ItemFileName(item), QString());
        return !dlg.CheckCancel();
    };
    // The player is looked up per video; an empty function yields null, which RotateVideoFile
    // accepts.
    options.turnVideo = [this](CdbDatabase& db, const QString& path, ItemData& item, int turn) {
        return RotateVideoFile(db, path, item, turn, m_player ? m_player() : nullptr);
    };
    const ItemChanges changes = itemops::RotateItems(CurrentAlbumAccess(true), itemNos, angle, options);
    dlg.hide();
    for (const ItemMessage& m : changes.messages)
        ShowMessage(m.text, m.caption, m.flags);

    m_frame.EndModalState();
    m_frame.Window()->activateWindow();
    dlg.DestroyWindow();
    return changes;
}
