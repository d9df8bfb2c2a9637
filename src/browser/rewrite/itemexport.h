#pragma once
// Exporting items as files: each item's file is written where the user chooses
// in the export dialog, copied as it is or, for pictures, converted to another
// format, scaled to a new long side and with its annotations drawn in. From the
// dialog the user can also skip an item or send every remaining item to the
// same folder without further questions; those go under a batch progress
// dialog and never replace a file there (a taken name gets "のコピー").
//
// One object lives for one run of the command and holds the run's choices.
#include "browser/operations/itemchanges.h"

#include <QString>
#include <memory>
#include <vector>

class IBrowserFrame;
class QWidget;
class CDlgCopyProgress;
class CDlgProgressStatus;
struct ItemData;

class CItemExport
{
public:
    // The frame gives the run's settings and owns its progress; dialogParent
    // owns the export dialog.
    CItemExport(IBrowserFrame& frame, QWidget* dialogParent);
    ~CItemExport();

    // The items of the current album, by number, in that order.
    void Run(const std::vector<qint32>& itemNos);

    // Outcomes of one item.
    enum Outcome : int { Exported = 1, Skipped = -1, Stop = 2, NotHandled = -2 };
    // The JPEG quality factor of a slider position for the format (0 for
    // formats other than JPEG and positions outside 0 to 26).
    static int QualityFactor(int format, int position);

    static const QString kCaption;

private:
    int ExportPicture(const QString& source, const ItemData& item);
    int ExportFile(const QString& source, const ItemData& item);
    // The dialog or the batch rules choose the target; Exported when there is
    // one (in *target), else the outcome.
    int ChooseTarget(const QString& source, const ItemData& item, bool picture, QString* target);
    int BatchTarget(const ItemData& item, QString* target);
    // Copies the file as it is; Stop when the copy failed or was cancelled.
    int CopyAsIs(const QString& source, const QString& target);
    int OnExportCopyProgress(int event);

    IBrowserFrame& m_frame;
    QWidget* m_dialogParent;
    // The rows and folders of the current album (a removable medium may be asked for).
    const AlbumAccess m_album;
    // The run's choices.
    int m_nDepth = 0;
    int m_nFormat = 0;
    int m_nCompression = -1;
    int m_nLongSide = -1;
    int m_bAnnotation = 1;
    bool m_bBatch = false;
    QString m_strBatchPath;
    QString m_strBatchExt;
    QString m_strLastPath;
    std::unique_ptr<CDlgProgressStatus> m_batchDlg;
    CDlgCopyProgress* m_copyDlg = nullptr;
};
