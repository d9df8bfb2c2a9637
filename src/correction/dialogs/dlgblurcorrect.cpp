/*
 * Leads the user through the pictures of m_auWorkItemsA, correcting and saving them one at a time.
 * OnInitDialog resets the state and enters MoveOn, which calls ShowEntry from the current index
 * onwards until a picture is shown or the list ends. A finished save, a skip and a stopped opening
 * all come back to MoveOn. m_bNotHandled remembers that a picture could not be processed, for the
 * message at the end, and m_bEnded that the dialog has been closed.
 */
#include "correction/dialogs/dlgblurcorrect.h"

#include "correction/blur/analyzeblur.h"
#include "correction/dialogs/beforeafterpair.h"
#include "correction/dialogs/dlgsaveas.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/waitcursor.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"

#include <algorithm>

namespace {

const QString kCaption = QStringLiteral("手ぶれ・ピンぼけ修整");

// The request and the changes are handed out whatever the result, so changes made before a cancel
// still reach the caller.
int RunSaveAs(
    QWidget* owner, qint32 itemNo, CBrowserContext* context, SaveAsRequest* request, ItemChanges* changes)
{
    CDlgSaveAs dlg(owner);
    dlg.m_nItemNo = itemNo;
    dlg.m_context = context;
    const int result = dlg.DoModal();
    *request = dlg.m_request;
    *changes = dlg.m_changes;
    return result;
}

// Appends what another step changed, each item once per kind: the save-as
// dialog and the save that follows both report the new item.
void Merge(ItemChanges& into, const ItemChanges& more)
{
    auto add = [](QList<qint32>& to, const QList<qint32>& from) {
        for (qint32 no : from)
            if (!to.contains(no))
                to.append(no);
    };
    add(into.pictureChanged, more.pictureChanged);
    // Rows are matched by ItemNo alone; when both lists have the same number, the row already in
    // the target stays.
    for (const ItemData& row : more.inserted)
        if (std::none_of(into.inserted.begin(), into.inserted.end(),
                [&row](const ItemData& r) { return r.ItemNo == row.ItemNo; }))
            into.inserted.push_back(row);
    add(into.removed, more.removed);
}

} // namespace

int (*CDlgBlurCorrect::s_runSaveAs)(QWidget*, qint32, CBrowserContext*, SaveAsRequest*, ItemChanges*)
    = RunSaveAs;

CDlgBlurCorrect::CDlgBlurCorrect(QWidget* parent)
    : CDeshakCorrectBase(parent)
{
    setObjectName(QStringLiteral("DlgBlurCorrect"));
    AddButton(MakeButton(QStringLiteral("上書き保存"), IDOK));
    QPushButton* saveAs = MakeButton(QStringLiteral("名前を付けて保存"), IDC_SAVE_AS);
    connect(saveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    AddButton(saveAs);
    QPushButton* skip = MakeButton(QStringLiteral("スキップ"), IDC_SKIP);
    connect(skip, &QPushButton::clicked, this, [this] { OnSkip(); });
    AddButton(skip);
    AddButton(MakeButton(QStringLiteral("キャンセル"), IDCANCEL));
}

int CDlgBlurCorrect::CurrentIndex() const
{
    return Pair().m_nCurrentIndex;
}

bool CDlgBlurCorrect::OnInitDialog()
{
    Pair().m_nCurrentIndex = 0;
    m_bNotHandled = false;
    m_bEnded = false;
    m_auWorkItemsB.clear();
    MoveOn(false);
    // False when MoveOn has already ended the dialog, as it does for an empty work list.
    return !m_bEnded;
}

bool CDlgBlurCorrect::ShowEntry()
{
    CBeforeAfterPair& pair = Pair();
    if (!pair.LoadCurrentPicture(m_auWorkItemsA)) {
        m_bNotHandled = true;
        return false;
    }
    ItemData item;
    item.ItemNo = qint32(m_auWorkItemsA[size_t(pair.m_nCurrentIndex)]);
    // Grey pictures are corrected on their levels.
    if (pair.Before().PictureBits() != 24 && !BlurPictureIsGrey(pair.Before())) {
        (void)g_DesktopManager.m_db.GetItem(item);
        ShowMessage(item.Title + u'.' + item.Ext
                + QStringLiteral(" は24ビット画像ではないので手ぶれ・ピンぼけの修整を行うことができません。"),
            kCaption);
        m_bNotHandled = true;
        return false;
    }
    // Cleared so that no measure of the previous picture is carried over.
    m_measures = DeshakMeasures();
    const int status = TakeMeasures(&item);
    if (status == kStopped) {
        m_bNotHandled = true;
        return false;
    }
    // A stop passes over this picture alone, while a failed analysis closes the dialog for the
    // rest of the list too.
    if (status != 0) {
        m_bEnded = true;
        EndDialog(IDCANCEL);
        return false;
    }
    // Width sliders at 10 add nothing to the measures, and strength 0 makes the first preview the
    // before picture.
    Prepare({10, int(m_measures.angle), 10, 0});
    return true;
}

void CDlgBlurCorrect::MoveOn(bool advance)
{
    m_request.Clear();
    int& index = Pair().m_nCurrentIndex;
    if (advance)
        ++index;
    // With three items and index 1, advancing gives 2; if that picture cannot be shown, index 3 is
    // past the end and the dialog ends with IDOK.
    for (;; ++index) {
        if (size_t(index) >= m_auWorkItemsA.size()) {
            if (m_bNotHandled)
                ShowMessage(
                    QStringLiteral("”手ぶれ・ピンぼけ修整”処理をできない画像がありました。"), kCaption);
            m_bEnded = true;
            EndDialog(IDOK);
            return;
        }
        // Testing m_bEnded keeps the loop from opening the next picture after ShowEntry has closed
        // the dialog.
        if (ShowEntry() || m_bEnded)
            return;
    }
}

void CDlgBlurCorrect::OpeningStopped()
{
    m_bNotHandled = true;
    MoveOn(true);
}

void CDlgBlurCorrect::Save(const SaveAsRequest& request)
{
    const qint32 itemNo = qint32(m_auWorkItemsA[size_t(CurrentIndex())]);
    const SaveOutcome out
        = SaveCorrectedPicture(&Pair().After(), itemNo, request, CorrectionWording::Retouch());
    // Merged before the result is looked at, so changes reported by a failed save are kept.
    Merge(m_changes, out.changes);
    Pair().After().SetPictureHandle(0);
    if (!out.message.isEmpty())
        ShowMessage(out.message, out.caption);
    if (out.result != SAVE_DONE) {
        m_bEnded = true;
        EndDialog(IDCANCEL);
        return;
    }
    m_auWorkItemsB.push_back(quint32(out.savedItemNo));
    MoveOn(true);
}

void CDlgBlurCorrect::OnOK()
{
    m_request.Clear();
    Save(m_request);
}

void CDlgBlurCorrect::OnSaveAs()
{
    m_request.Clear();
    ItemChanges changes;
    const int result
        = s_runSaveAs(this, qint32(m_auWorkItemsA[size_t(CurrentIndex())]), m_context, &m_request, &changes);
    Merge(m_changes, changes);
    // Other results, such as a cancel, leave the same picture on show for another try.
    if (result == IDOK) {
        Save(m_request);
    } else if (result == CDlgSaveAs::IDFAILED) {
        ShowMessage(QStringLiteral("不正な処理が行われました。保存処理が行えませんでした。"), kCaption);
        MoveOn(true);
    }
}

void CDlgBlurCorrect::OnSkip()
{
    const WaitCursor wait;
    MoveOn(true);
}
