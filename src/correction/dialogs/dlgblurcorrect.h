#pragma once
// The shake and defocus correction of the correction navigator's manual path:
// walks the work list one picture at a time, and saves each corrected picture
// over its item ("上書き保存") or as a new item ("名前を付けて保存"), or passes it
// over ("スキップ"). Pictures that are not 24-bit, or whose analysis was stopped,
// are not handled and told once at the end.
#include "browser/operations/itemchanges.h"
#include "correction/dialogs/deshakcorrectbase.h"
#include "correction/save/correctedsave.h"

#include <vector>

class CBrowserContext;

class CDlgBlurCorrect : public CDeshakCorrectBase
{
    Q_OBJECT
public:
    enum { IDD = 10609, IDC_SAVE_AS = 1313, IDC_SKIP = 3 };

    explicit CDlgBlurCorrect(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnSaveAs();
    void OnSkip();

    // In: the items to correct, in order. Out: the items saved and what the
    // saves changed, for the caller's views.
    std::vector<quint32> m_auWorkItemsA;
    std::vector<quint32> m_auWorkItemsB;
    ItemChanges m_changes;
    // In: the browser's context, handed in by whoever opens the dialog: the
    // items a save as adds are shown there at once. None: no browser follows.
    CBrowserContext* m_context = nullptr;

    int CurrentIndex() const;
    bool NotHandled() const { return m_bNotHandled; }

    // The save-as dialog, replaceable by tests: its result and, on IDOK, its
    // request and the rows it changed.
    static int (*s_runSaveAs)(QWidget* owner, qint32 itemNo, CBrowserContext* context, SaveAsRequest* request,
        ItemChanges* changes);

protected:
    DeshakMeasures& Measures() override { return m_measures; }
    void OpeningStopped() override;

private:
    // Loads the entry at the current index, its measures and its sliders; false
    // when it cannot be corrected here (then counted as not handled), or after
    // the dialog was ended.
    bool ShowEntry();
    // From the current index on to the next entry that can be shown; at the
    // end of the list, the summary and the end of the run.
    void MoveOn(bool advance);
    void Save(const SaveAsRequest& request);

    DeshakMeasures m_measures;
    SaveAsRequest m_request;
    bool m_bNotHandled = false;
    bool m_bEnded = false;
};
