#pragma once
// What the navigator's effect and manual dialogs share: the work list's
// pictures one after the other in the before/after pair, the correction of
// the dialog's own panel, and the four closing buttons. A save writes the
// picture loaded afresh at full size with the dialog's correction, not the
// pane; a failure or a full drive ends the dialog.
#include "browser/operations/itemchanges.h"
#include "correction/save/correctedsave.h"
#include "platform/ui/dialogbase.h"

#include <vector>

class CBeforeAfterPair;
class CBrowserContext;
class CLead;

class CWorkListCorrectionDialog : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDC_SAVE_AS = 1313, IDC_SKIP = 3 };

    bool OnInitDialog() override;
    void OnOK() override; // "上書き保存"

    // In: the item numbers of the pictures, in order. Out: the items saved and
    // what the saves changed in the album's rows.
    std::vector<quint32> m_auWorkItemsA;
    std::vector<quint32> m_auWorkItemsB;
    ItemChanges m_changes;
    // In: the browser's context, handed in by whoever opens the dialog: the
    // items a save as adds are shown there at once. None: no browser follows.
    CBrowserContext* m_context = nullptr;

    CBeforeAfterPair& Pair() const { return *m_pair; }
    int CurrentIndex() const;
    bool LoadFailed() const;
    // Moves to the next picture of the work list, or ends the dialog after the
    // last one (telling of pictures that could not be opened).
    void ShowNextPicture();

protected:
    // panel: the dialog's controls right of the pair; caption the dialog's.
    CWorkListCorrectionDialog(
        QWidget* owner, QWidget* panel, const CorrectionWording& wording, const QString& notOpenedMessage);

    QWidget* Panel() const { return m_panelWidget; }
    // The dialog's correction on a picture of the given reference width.
    virtual void ApplyCorrection(CLead* picture, double referenceWidth) = 0;
    // The first picture is shown; a later picture is shown.
    virtual void OnFirstPicture() = 0;
    virtual void OnNextPicture() = 0;
    // The after pane from the before picture with the correction, shown at the
    // current zoom.
    void RenderCorrection();

private:
    void OnSaveAs();
    void OnSkip();
    void Save(const SaveAsRequest& request);

    CBeforeAfterPair* m_pair;
    QWidget* m_panelWidget;
    CorrectionWording m_wording;
    QString m_notOpened;
    bool m_bOpening = false;
};
