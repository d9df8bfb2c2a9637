#pragma once
// "オリジナルに戻す": walks the work list one item at a time, showing the
// changed version beside the kept first version, and puts the kept version
// back on OK ("スキップ" passes an item over, "ｷｬﾝｾﾙ" ends the run). Videos are
// shown by their first frame.
#include "browser/operations/itemchanges.h"
#include "platform/ui/dialogbase.h"

#include <QString>
#include <memory>
#include <vector>

class CLeadEx;
class QGroupBox;

class CDlgRevertOriginal : public CDialogBase
{
    Q_OBJECT
public:
    enum {
        IDD = 209,
        IDC_CHANGED_GROUP = 1091,
        IDC_KEPT_GROUP = 1092,
        IDC_CHANGED = 1093,
        IDC_KEPT = 1094,
        IDC_SKIP = 3,
    };

    explicit CDlgRevertOriginal(QWidget* owner = nullptr);
    ~CDlgRevertOriginal() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnSkip();

    // In: the items to restore, in order. Out: the items restored and what the
    // restores changed.
    std::vector<quint32> m_auWorkItemsA;
    std::vector<quint32> m_auWorkItemsB;
    ItemChanges m_changes;

    // The entry shown and the two pictures (for tests and the screenshots).
    int CurrentIndex() const { return m_index; }
    CLeadEx& ChangedPicture() const { return *m_changed; }
    CLeadEx& KeptPicture() const { return *m_kept; }
    bool NotHandled() const { return m_bNotHandled; }

private:
    // Shows the entry at m_index; false when it cannot be shown.
    bool ShowEntry();
    // Goes on from m_index to the next entry that can be shown; at the end of
    // the list, the summary and the end of the run.
    void MoveOn(bool advance);
    bool LoadInto(CLeadEx& control, QGroupBox* box, const QString& path, bool video);

    QGroupBox* m_changedBox;
    QGroupBox* m_keptBox;
    std::unique_ptr<CLeadEx> m_changed;
    std::unique_ptr<CLeadEx> m_kept;
    int m_index = 0;
    bool m_bNotHandled = false;
    QString m_strKeptExt;
};

// The first frame of a video as a 24-bit picture in the control, and the size
// it is shown at (its display proportions); false when no frame comes.
bool LoadVideoFirstFrame(CLeadEx& control, const QString& path, QSizeF* displaySize);
