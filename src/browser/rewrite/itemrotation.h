#pragma once
// Turning pictures and videos by a quarter or a half turn. The file itself is
// turned, and everything that depends on the picture follows it: the first
// version is kept before the file is first rewritten, the EXIF side file gets the
// new size, the similarity features and the blur analysis are dropped to be made
// again, and the stored thumbnail is turned (or made again when annotations are
// drawn into it).
//
// A failure on one item never touches that item's file: a picture is saved
// through a temporary file renamed over it, and a video keeps its file until its
// turned copy is complete.
#include <QString>

class CDataShowPane;
class CDlgCopyProgress;
struct ItemData;
struct ItemEntry;

class CItemRotation
{
public:
    explicit CItemRotation(CDataShowPane& pane);

    // The command: the selected items (index -1) or that item, by 90, 180 or 270
    // degrees clockwise; nothing outside the thumbnail display modes.
    void Run(int angle, int index);

    // The caption and texts of the command's messages.
    static const QString kCaption;

private:
    enum class Outcome { Turned, Passed, Stop };

    Outcome RotateItem(ItemEntry& entry, const QString& folder, int angle, CDlgCopyProgress& dlg);
    // The picture's file turned in place; false when it was not turned.
    bool RotatePicture(ItemData& item, const QString& path, int angle);
    // The stored thumbnail follows the turned file.
    void TurnThumbnail(const ItemData& item, const QString& path, int angle);

    CDataShowPane& m_pane;
};
