/*
 * Corrects one item's picture in a before and after view and saves the result. Before is the base
 * of the corrections, After is the result and the picture that Save writes, and m_kept is the
 * picture as it was loaded. Accepting makes After the new Before; discarding puts m_kept back into
 * both. m_nState records which correction After shows, and the two automatic commands return at
 * once when theirs is already there. Saving, skipping and cancelling end the dialog with a RESULT
 * code for the caller.
 */
#include "correction/dialogs/dlgretouch.h"

#include "correction/blur/analyzeblur.h"
#include "correction/blur/correctblur.h"
#include "correction/dialogs/beforeafterpair.h"
#include "correction/dialogs/dlgsaveas.h"
#include "correction/engine/correctionengine.h"
#include "correction/save/correctedsave.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/waitcursor.h"
#include "shell/progress/dlgprogressstatus.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/mainframe.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <iterator>

namespace {

const QString kCaption = QStringLiteral("修整");

// Kind 32768 answers true before any lookup. For other kinds the entry's ReadOnly decides, and a
// desktop without an entry counts as not read-only.
bool IsSearchResultOrReadOnly()
{
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    if (kind == 32768)
        return true;
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
    return entry && entry->ReadOnly;
}

} // namespace

CDlgRetouch::CDlgRetouch(QWidget* owner)
    : CDialogBase(owner)
    , m_pair(new CBeforeAfterPair(this, QSize(380, 330), true))
    , m_kept(std::make_unique<CLeadEx>())
{
    setWindowTitle(kCaption);
    m_pair->move(12, 12);
    const int width = 12 + m_pair->width() + 12;
    const int rowY = 12 + m_pair->height() + 12;
    // The two entries without a slot share one handler that needs a mode, so they are connected
    // below through lambdas.
    const struct {
        int id;
        const char16_t* text;
        void (CDlgRetouch::*slot)();
    } tools[] = {{IDC_AUTO, u"自動修整", &CDlgRetouch::OnAuto},
        {IDC_AUTO_BLUR, u"手ぶれ・ピンぼけ自動修整", &CDlgRetouch::OnAutoBlur},
        {IDC_BLUR, u"手ぶれ・ピンぼけ修整", &CDlgRetouch::OnBlur}, {IDC_MANUAL, u"手動修整", nullptr},
        {IDC_EFFECTS, u"特殊効果", nullptr}, {IDC_ACCEPT, u"修整確定", &CDlgRetouch::OnAccept},
        {IDC_DISCARD, u"修整無効", &CDlgRetouch::OnDiscard}};
    int x = 12;
    for (const auto& t : tools) {
        QPushButton* b = MakeButton(QString::fromUtf16(t.text), t.id);
        b->setAutoDefault(false);
        // At least 88 pixels, and wider where the caption asks for it, so the row's length is
        // known only after the loop.
        const int w = std::max(88, b->sizeHint().width());
        b->setGeometry(x, rowY, w, 30);
        x += w + 6;
        if (t.slot)
            connect(b, &QPushButton::clicked, this, t.slot);
    }
    connect(
        GetDlgItem<QPushButton>(IDC_MANUAL), &QPushButton::clicked, this, [this] { OnManualOrEffect(0); });
    connect(
        GetDlgItem<QPushButton>(IDC_EFFECTS), &QPushButton::clicked, this, [this] { OnManualOrEffect(1); });
    const int closeY = rowY + 30 + 12;
    const struct {
        int id;
        const char16_t* text;
    } closing[] = {{IDOK, u"上書き保存"}, {IDC_SAVE_AS, u"名前を付けて保存"}, {IDC_SKIP, u"スキップ"},
        {IDCANCEL, u"ｷｬﾝｾﾙ"}};
    // The last tool button ends at x - 6, so x + 6 leaves a right margin of 12. The closing
    // buttons are laid from that edge to the left, last one first, which makes them read in the
    // table's order.
    int right = std::max(width, x + 6) - 12;
    for (auto it = std::rbegin(closing); it != std::rend(closing); ++it) {
        QPushButton* b = MakeButton(QString::fromUtf16(it->text), it->id);
        const int w = std::max(96, b->sizeHint().width());
        b->setGeometry(right - w, closeY, w, 30);
        right -= w + 6;
    }
    connect(GetDlgItem<QPushButton>(IDC_SAVE_AS), &QPushButton::clicked, this, &CDlgRetouch::OnSaveAs);
    connect(GetDlgItem<QPushButton>(IDC_SKIP), &QPushButton::clicked, this, &CDlgRetouch::OnSkip);
    setFixedSize(std::max(width, x + 6), closeY + 30 + 12);
    m_pair->focusOverwrite = [this] { FocusOverwrite(); };
    m_pair->disableSaveAs = [this] { Enable(IDC_SAVE_AS, false); };
}

// Defined here, where leadex.h is included, because the unique_ptr m_kept needs the complete
// CLeadEx to delete it.
CDlgRetouch::~CDlgRetouch() = default;

void CDlgRetouch::Enable(int id, bool on)
{
    if (QWidget* w = GetDlgItem(id))
        w->setEnabled(on);
}

void CDlgRetouch::FocusOverwrite()
{
    if (QWidget* w = GetDlgItem(IDOK))
        w->setFocus();
}

bool CDlgRetouch::OnInitDialog()
{
    // Every opening starts afresh: the state, the settings and the view.
    m_nState = NOTHING;
    m_settings = RetouchSettings();
    m_measures = DeshakMeasures();
    // The -1 marks the direction as not yet set; the slider dialog replaces it with the analysed
    // angle.
    m_blurPositions = {10, -1, 10, 0};
    m_bLoadFailed = false;
    m_kept->SetPictureHandle(0);
    for (const int id : std::initializer_list<int>{IDC_AUTO, IDC_AUTO_BLUR, IDC_BLUR, IDC_MANUAL, IDC_EFFECTS,
             IDC_ACCEPT, IDC_DISCARD, IDOK, IDC_SAVE_AS, IDC_SKIP})
        Enable(id, true);

    // A picture that cannot be read or decoded is not corrected: an empty
    // picture would be offered for saving over the file.
    m_pair->m_nCurrentIndex = 0;
    // The result is the same as for a skipped picture, so m_bLoadFailed is what tells the two
    // apart.
    if (!m_pair->LoadCurrentPicture({quint32(m_nItemNo)}) || m_pair->Before().PictureHandle() == 0
        || m_pair->m_fPictureWidth <= 0) {
        m_bLoadFailed = true;
        EndDialog(RESULT_NEXT);
        return false;
    }
    ItemData item;
    item.ItemNo = m_nItemNo;
    // Measures stored with the item are taken over without setting analysed. OnAutoBlur then
    // decides from their values whether an analysis is needed.
    if (g_DesktopManager.m_db.GetItem(item)) {
        m_measures.length = item.TebureLen;
        m_measures.angle = item.TebureAngle;
        m_measures.radius = item.PinbokeRadius;
    }
    // Taken before the first correction, since this is the picture OnDiscard returns to.
    m_kept->SetPictureHandle(m_pair->Before().PictureHandle());

    // The dialog opens with the automatic levels already applied, hence the AUTO state and the
    // disabled button. Repainting is off meanwhile, so the view does not show the change half
    // done.
    CLeadEx& after = m_pair->After();
    after.View().SetAutoRepaint(false);
    AutoCorrectLevels(&after);
    after.View().SetAutoRepaint(true);
    m_nState = AUTO;
    Enable(IDC_AUTO, false);

    m_pair->m_bCalendarView = MainFrame().Settings().m_bCalendarView != 0;
    // Only saving as a new item is withheld in these cases; overwriting stays enabled.
    if (IsSearchResultOrReadOnly() || m_pair->m_bCalendarView)
        Enable(IDC_SAVE_AS, false);
    m_pair->UpdateZoomButtons(m_pair->m_fZoom);
    return true;
}

void CDlgRetouch::Redisplay()
{
    m_pair->After().View().SetAutoRepaint(false);
    m_pair->RenderZoom(m_pair->m_fZoom);
    m_pair->After().View().SetAutoRepaint(true);
}

void CDlgRetouch::OnAuto()
{
    if (m_nState == AUTO)
        return;
    CLeadEx& after = m_pair->After();
    after.View().SetAutoRepaint(false);
    // Starts again from Before, so the levels replace an earlier correction in After and are not
    // laid on top of it.
    after.SetPictureHandle(m_pair->Before().PictureHandle());
    AutoCorrectLevels(&after);
    after.View().SetAutoRepaint(true);
    Redisplay();
    Enable(IDC_AUTO_BLUR, true);
    Enable(IDC_DISCARD, true);
    Enable(IDC_AUTO, false);
    FocusOverwrite();
    m_nState = AUTO;
}

// Takes the measures from this opening if they are there, then from the stored item, and analyses
// the picture only when neither has them. Blur is corrected first and the levels afterwards, on
// the result.
void CDlgRetouch::OnAutoBlur()
{
    if (m_nState == AUTO_BLUR)
        return;
    CLeadEx& before = m_pair->Before();
    CLeadEx& after = m_pair->After();
    after.View().SetAutoRepaint(false);
    after.SetPictureHandle(before.PictureHandle());
    bool success = false;
    {
        CDlgProgressStatus progress;
        progress.SetRange(0, 100);
        progress.SetPos(0);
        (void)progress.Create(this);
        bool analysed = true;
        DeshakMeasures& m = m_measures;
        if (!m.analysed) {
            // Three values of -1 mean that nothing is stored; any other set is used as it is. A
            // failed analysis leaves the -1 values and analysed false, so the next press tries
            // again.
            if (m.length == -1.0 && m.angle == -1.0 && m.radius == -1.0) {
                progress.SetWindowText(QStringLiteral("手ぶれ・ピンぼけ修整"));
                double v[3] = {};
                analysed = AnalyzeBlur(before, nullptr, &v[0], &v[1], &v[2], false) == 0;
                if (analysed) {
                    // The item is read again so that only its three measures differ in the record
                    // written back. They are stored as float, while this opening goes on with the
                    // double values.
                    ItemData item;
                    item.ItemNo = m_nItemNo;
                    if (g_DesktopManager.m_db.GetItem(item)) {
                        item.TebureLen = float(v[0]);
                        item.TebureAngle = float(v[1]);
                        item.PinbokeRadius = float(v[2]);
                        (void)g_DesktopManager.m_db.UpdateItem(CdbDatabase::UPD_BLUR, item); // a cache
                    }
                    m.length = v[0];
                    m.angle = v[1];
                    m.radius = v[2];
                }
            }
            m.analysed = analysed;
        }
        // Measures of 0, 0 and 0 mean there is no blur to remove, so CorrectBlur is passed over
        // and only the levels are corrected.
        if (analysed && m.length == 0.0 && m.angle == 0.0 && m.radius == 0.0) {
            progress.DestroyWindow();
            AutoCorrectLevels(&after);
            success = true;
        } else if (analysed) {
            if (CorrectBlur(before, after, nullptr, m.length, m.angle, m.radius, 3.0, false) == 0) {
                progress.DestroyWindow();
                AutoCorrectLevels(&after);
                success = true;
            } else {
                // Drops whatever the failed correction left in After. success stays false, so
                // buttons and state are not changed below.
                after.SetPictureHandle(before.PictureHandle());
                progress.DestroyWindow();
            }
        } else {
            progress.DestroyWindow();
        }
    }
    after.View().SetAutoRepaint(true);
    Redisplay();
    if (success) {
        Enable(IDC_AUTO_BLUR, false);
        Enable(IDC_AUTO, true);
        Enable(IDC_DISCARD, true);
        FocusOverwrite();
        m_nState = AUTO_BLUR;
    }
}

void CDlgRetouch::OnBlur()
{
    // A picture of another depth is let through only when BlurPictureIsGrey accepts it.
    if (m_pair->Before().PictureBits() != 24 && !BlurPictureIsGrey(m_pair->Before())) {
        ShowMessage(QStringLiteral("この画像は24ビット画像ではないので手ぶれ・ピンぼけの修整を行うことができ"
                                   "ません。"),
            kCaption);
        return;
    }
    CDlgDeshakCorrect dlg(*this, this);
    if (dlg.DoModal() != IDOK)
        return;
    // On IDOK the slider dialog has already put its preview into After through TakeAfterPicture,
    // so only the redraw, the buttons and the state are left to do.
    Redisplay();
    Enable(IDC_AUTO_BLUR, true);
    Enable(IDC_AUTO, true);
    Enable(IDC_DISCARD, true);
    m_nState = BLUR;
}

const CLead& CDlgRetouch::BeforePicture()
{
    return m_pair->Before();
}

void CDlgRetouch::TakeAfterPicture(const CLead& picture)
{
    CLeadEx& after = m_pair->After();
    after.View().SetAutoRepaint(false);
    after.SetPictureHandle(picture.PictureHandle());
    after.View().SetAutoRepaint(true);
}

void CDlgRetouch::BringToTop()
{
    raise();
    activateWindow();
}

void CDlgRetouch::OnManualOrEffect(int mode)
{
    // Mode 0 is the manual correction and 1 the special effects; the same value picks the state at
    // the end.
    m_settings.mode = mode;
    CDlgRetouchManual dlg(m_settings, m_pair->Before(), m_pair->After(), this);
    if (dlg.DoModal() != IDOK)
        return;
    Redisplay();
    Enable(IDC_AUTO_BLUR, true);
    Enable(IDC_AUTO, true);
    Enable(IDC_DISCARD, true);
    m_nState = mode == 1 ? EFFECT : MANUAL;
}

void CDlgRetouch::OnAccept()
{
    // Later corrections build on the accepted picture. m_kept is left alone, so a discard can
    // still go back to the picture as loaded, and the state NOTHING lets either automatic command
    // run on the new base.
    m_pair->Before().SetPictureHandle(m_pair->After().PictureHandle());
    m_pair->RenderZoom(m_pair->m_fZoom);
    for (const int id : std::initializer_list<int>{IDC_AUTO_BLUR, IDC_AUTO, IDC_ACCEPT, IDC_DISCARD})
        Enable(id, true);
    m_nState = NOTHING;
}

void CDlgRetouch::OnDiscard()
{
    // Goes back past accepted corrections too, because m_kept is not changed by OnAccept. The
    // discard button stays off until another correction or an accept enables it.
    m_pair->Before().SetPictureHandle(m_kept->PictureHandle());
    m_pair->After().SetPictureHandle(m_kept->PictureHandle());
    m_pair->RenderZoom(m_pair->m_fZoom);
    for (const int id : std::initializer_list<int>{IDC_AUTO_BLUR, IDC_AUTO, IDC_ACCEPT})
        Enable(id, true);
    Enable(IDC_DISCARD, false);
    FocusOverwrite();
    m_nState = NOTHING;
}

void CDlgRetouch::Save(const SaveAsRequest& request)
{
    const SaveOutcome out
        = SaveCorrectedPicture(&m_pair->After(), m_nItemNo, request, CorrectionWording::Retouch());
    // Collected before the result is looked at, so changes from a save that did not finish reach
    // the caller as well.
    m_changes.Append(out.changes);
    if (!out.message.isEmpty())
        ShowMessage(
            out.message, out.caption, out.result == SAVE_NO_SPACE ? MB_OK | MB_ICONEXCLAMATION : MB_OK);
    // Only a finished save records its item and ends with RESULT_NEXT. Lack of space ends with
    // RESULT_END, and any other outcome with RESULT_SAVE_FAILED.
    switch (out.result) {
    case SAVE_DONE:
        m_auWorkItemsB.push_back(quint32(out.savedItemNo));
        EndDialog(RESULT_NEXT);
        break;
    case SAVE_NO_SPACE:
        EndDialog(RESULT_END);
        break;
    default:
        EndDialog(RESULT_SAVE_FAILED);
        break;
    }
}

void CDlgRetouch::OnOK()
{
    // A request left at its defaults is the overwriting save.
    Save(SaveAsRequest());
}

void CDlgRetouch::OnSaveAs()
{
    CDlgSaveAs dlg(this);
    dlg.m_nItemNo = m_nItemNo;
    dlg.m_context = m_context;
    const int result = dlg.DoModal();
    // A cancelled save-as dialog matches neither branch, so this dialog stays open with the
    // correction intact.
    if (result == IDOK) {
        Save(dlg.m_request);
    } else if (result == CDlgSaveAs::IDFAILED) {
        ShowMessage(QStringLiteral("不正な処理が行われました。保存処理が行えませんでした。"));
        EndDialog(RESULT_END);
    }
}

void CDlgRetouch::OnSkip()
{
    WaitCursor wait;
    // The same result as after a finished save, but nothing is added to m_auWorkItemsB.
    EndDialog(RESULT_NEXT);
}

void CDlgRetouch::OnCancel()
{
    EndDialog(RESULT_END);
}
