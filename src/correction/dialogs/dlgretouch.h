#pragma once
// "修整": one picture of the correction command's run at a time, the picture as
// loaded beside its automatic correction. The user may correct it again
// automatically, remove its shake and defocus, correct it by hand or with a
// scene effect, accept a result as the new starting point ("修整確定") or go
// back to the file's picture ("修整無効"), and then save it over the item or
// as a new item, skip it or end the run.
#include "browser/operations/itemchanges.h"
#include "correction/dialogs/dlgdeshakcorrect.h"
#include "correction/dialogs/dlgretouchmanual.h"
#include "platform/ui/dialogbase.h"

#include <array>
#include <memory>
#include <vector>

class CBeforeAfterPair;
class CLeadEx;

class CBrowserContext;

class CDlgRetouch : public CDialogBase, private IDeshakCorrectHost
{
    Q_OBJECT
public:
    enum {
        IDD = 235,
        IDC_SAVE_AS = 1313,
        IDC_SKIP = 3,
        IDC_ACCEPT = 1427,
        IDC_DISCARD = 1428,
        IDC_AUTO = 1323,
        IDC_AUTO_BLUR = 1324,
        IDC_BLUR = 1429,
        IDC_MANUAL = 1262,
        IDC_EFFECTS = 1424,
    };
    // DoModal's results: saved, skipped or not loadable (go on); the end of
    // the run; a failed save (go on).
    enum { RESULT_NEXT = 1, RESULT_END = 2, RESULT_SAVE_FAILED = 3 };
    // What the dialog is doing with the after pane.
    enum State { NOTHING, AUTO_BLUR, AUTO, BLUR, MANUAL, EFFECT };

    explicit CDlgRetouch(QWidget* owner = nullptr);
    ~CDlgRetouch() override;

    bool OnInitDialog() override;
    void OnOK() override; // "上書き保存"
    void OnCancel() override; // "ｷｬﾝｾﾙ"

    // In: the item of this opening.
    qint32 m_nItemNo = 0;
    // In: the browser's context, handed in by whoever opens the dialog: the
    // items a save as adds are shown there at once. None: no browser follows.
    CBrowserContext* m_context = nullptr;
    // Out: the item or its picture could not be opened (the dialog closed at
    // once with RESULT_NEXT).
    bool m_bLoadFailed = false;
    // Out, over every opening of the run: the items saved, and what the saves
    // changed in the album's rows.
    std::vector<quint32> m_auWorkItemsB;
    ItemChanges m_changes;

    int State() const { return m_nState; }
    const RetouchSettings& Settings() const { return m_settings; }
    CBeforeAfterPair& Pair() const { return *m_pair; }
    // The picture as loaded (kept for "修整無効").
    CLeadEx& Kept() const { return *m_kept; }
    // The picture's blur measures and the shake and defocus dialog's slider
    // positions, kept while this picture is open.
    const DeshakMeasures& BlurMeasures() const { return m_measures; }
    const std::array<int, 4>& BlurPositions() const { return m_blurPositions; }

private:
    void OnAuto();
    void OnAutoBlur();
    void OnBlur();
    void OnManualOrEffect(int mode);
    void OnAccept();
    void OnDiscard();
    void OnSaveAs();
    void OnSkip();
    void Save(const struct SaveAsRequest& request);
    void Redisplay();
    void Enable(int id, bool on);
    void FocusOverwrite();

    // What the shake and defocus dialog takes from and gives back to this one.
    const CLead& BeforePicture() override;
    qint32 CorrectItemNo() const override { return m_nItemNo; }
    DeshakMeasures& Measures() override { return m_measures; }
    std::array<int, 4>& Positions() override { return m_blurPositions; }
    void TakeAfterPicture(const CLead& picture) override;
    void BringToTop() override;

    CBeforeAfterPair* m_pair;
    std::unique_ptr<CLeadEx> m_kept;
    int m_nState = NOTHING;
    RetouchSettings m_settings;
    // The picture's shake length, angle and defocus radius, analysed flagging
    // that they were fetched in this opening.
    DeshakMeasures m_measures;
    // Shake width, direction (-1: the analysed one), defocus width, strength.
    std::array<int, 4> m_blurPositions{10, -1, 10, 0};
};
