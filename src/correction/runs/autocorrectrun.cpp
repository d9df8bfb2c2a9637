/*
 * Corrects a list of pictures one after another and gathers what happened to them in one outcome.
 * For each picture the loop finds the row and file, then gives SaveCorrectedPicture a callback to
 * LoadAndCorrect, which the save runs after its own checks and before it writes; a false from it
 * leaves the file unwritten. One StepCancel serves the loop and the callback, so a cancel during
 * the blur work is seen again once the save returns.
 */
#include "correction/runs/autocorrectrun.h"

#include "correction/blur/analyzeblur.h"
#include "correction/blur/correctblur.h"
#include "correction/engine/correctionengine.h"
#include "correction/save/correctedsave.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/services/progress.h"

#include <QFileInfo>

namespace {

CorrectionWording AutoWording()
{
    // Only the free-space text is ever shown by this run; other failed saves are just counted, so
    // their wordings stay empty.
    return {QStringLiteral("自動修整"), QString(),
        QStringLiteral(" ドライブの空き容量が十分でない為、自動修整処理を中止します。"), QString()};
}

// Loads the file into the control and corrects it as the mode says; false
// when the picture is to count as a failure or the run was cancelled inside it.
bool LoadAndCorrect(CLeadEx* picture, const QString& path, qint32 itemNo, int mode, StepCancel& cancel)
{
    if (picture->LoadImageGuarded(path, 0, 1, 1, 1) != 0 || picture->PictureHandle() == 0)
        return false;
    if (mode == 1 || mode == 2) {
        const bool messages = mode == 1;
        CdbDatabase& db = g_DesktopManager.m_db;
        ItemData item;
        item.ItemNo = itemNo;
        if (!db.GetItem(item))
            return false;
        double m[3] = {item.TebureLen, item.TebureAngle, item.PinbokeRadius};
        bool analysed = true;
        // Three times -1 marks a picture not analysed yet, the state each finished save puts back.
        // Other stored measures are used without a new analysis.
        if (m[0] == -1.0 && m[1] == -1.0 && m[2] == -1.0) {
            analysed = AnalyzeBlur(*picture, &cancel, &m[0], &m[1], &m[2], messages) == 0;
            // Asked before the result is looked at, so that a broken-off analysis is neither
            // stored nor, in mode 2, followed by the levels.
            if (cancel.Pressed())
                return false;
            if (analysed) {
                item.TebureLen = float(m[0]);
                item.TebureAngle = float(m[1]);
                item.PinbokeRadius = float(m[2]);
                // The measures are a cache: the save resets them anyway.
                (void)db.UpdateItem(CdbDatabase::UPD_BLUR, item);
            }
        }
        if (!analysed) {
            if (mode == 1)
                return false;
        } else if (!(m[0] == 0.0 && m[1] == 0.0 && m[2] == 0.0)) {
            // Skipped when all three measures are 0; the picture still counts as corrected and is
            // saved. A failure here ends mode 1, while mode 2 goes on to the levels.
            const int status = CorrectBlur(*picture, *picture, &cancel, m[0], m[1], m[2], 3.0, messages);
            if (cancel.Pressed() || (status != 0 && mode == 1))
                return false;
        }
    }
    if (mode == 0 || mode == 2)
        AutoCorrectLevels(picture);
    return true;
}

} // namespace

AutoCorrectOutcome AutoCorrectItems(const std::vector<ItemData>& items, int mode, IProgress* progress)
{
    AutoCorrectOutcome out;
    StepCancel cancel(progress);
    const int n = int(items.size());
    for (int i = 0; i < n; ++i) {
        const ItemData& entry = items[size_t(i)];
        if (entry.ItemType == IT_PICTURE) {
            ItemData item;
            QString folder;
            // The row can be filled in even when this returns false, which is why the name check
            // below compares item numbers first.
            const bool found = g_DesktopManager.GetItemFolder(entry.ItemNo, &item, &folder, false);
            // The row is read before its file is looked for: one whose name
            // would leave its folder is named, and the run goes on.
            if (item.ItemNo == entry.ItemNo && !IsItemFileNameSafe(item)) {
                out.failed = true;
                out.changes.messages.push_back({UnsafeItemFileNameText(item), QString(), MB_OK});
            } else if (!found) {
                out.failed = true;
            } else {
                const QString path = ItemFilePath(folder, item);
                if (progress)
                    progress->SetText(
                        item.Title + u'.' + item.Ext + QStringLiteral(" を自動修整しています。"));
                CLeadEx picture;
                const SaveOutcome saved = SaveCorrectedPicture(&picture, item.ItemNo, {}, AutoWording(),
                    [&](CLeadEx* p) { return LoadAndCorrect(p, path, item.ItemNo, mode, cancel); });
                // Taken over before the result is judged, because a failed save can report changes
                // too.
                out.changes.Append(saved.changes);
                // A cancel inside the picture leaves its file as it was and is
                // no failure of it.
                if (cancel.Pressed()) {
                    out.cancelled = true;
                    break;
                }
                if (saved.result == SAVE_NO_SPACE) {
                    ShowMessage(saved.message);
                    out.failed = true;
                    break;
                }
                if (saved.result == SAVE_DONE) {
                    out.written = true;
                    out.saved.push_back(quint32(item.ItemNo));
                    // The picture is written all the same, so written and failed can both be true
                    // for one picture.
                    if (!saved.blurReset)
                        out.failed = true;
                } else {
                    out.failed = true;
                }
            }
        }
        if (progress) {
            // Items passed over count as well: with three items the position goes 33, 66, 100.
            progress->SetPos(std::min(100, int(100.0 / n * (i + 1))));
            // By now the picture in hand is finished and recorded, so a cancel here loses none of
            // its results.
            if (cancel.CheckCancel()) {
                out.cancelled = true;
                break;
            }
        }
    }
    return out;
}
