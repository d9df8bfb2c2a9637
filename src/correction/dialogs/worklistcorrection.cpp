/*
 * Walks through a list of picture items one at a time, shows each before and after a correction,
 * and saves the ones the user accepts. The pair widget holds the current index, the zoom and the
 * load-failure flag that the methods here share. OnInitDialog must run first: it resets that state
 * and loads the first picture. After that, saving and skipping both move on through
 * ShowNextPicture, which ends the dialog when the list runs out. Subclasses supply the correction,
 * used both for the preview and for the saved picture.
 */
#include "correction/dialogs/worklistcorrection.h"

#include "correction/dialogs/beforeafterpair.h"
#include "correction/dialogs/dlgsaveas.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/waitcursor.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/services/mainframe.h"

#include <QPushButton>
#include <algorithm>
#include <iterator>

CWorkListCorrectionDialog::CWorkListCorrectionDialog(
    QWidget* owner, QWidget* panel, const CorrectionWording& wording, const QString& notOpenedMessage)
    : CDialogBase(owner)
    , m_pair(new CBeforeAfterPair(this))
    , m_panelWidget(panel)
    , m_wording(wording)
    , m_notOpened(notOpenedMessage)
{
    setWindowTitle(wording.caption);
    m_pair->move(12, 12);
    panel->setParent(this);
    const int right = 12 + m_pair->width() + 16;
    panel->move(right, 44);
    const int width = right + panel->width() + 12;
    // The height follows the pair alone, so the panel has to fit beside it. A pair 400 high gives
    // 466, with the button row starting at 424.
    const int height = 12 + m_pair->height() + 12 + 30 + 12;
    const struct {
        int id;
        const char16_t* text;
    } closing[] = {{IDOK, u"上書き保存"}, {IDC_SAVE_AS, u"名前を付けて保存"}, {IDC_SKIP, u"スキップ"},
        {IDCANCEL, u"キャンセル"}};
    // Placed from the right edge leftwards: a 96-wide last button spans width - 108 to width - 12,
    // and the next one ends at width - 114.
    int x = width - 12;
    for (auto it = std::rbegin(closing); it != std::rend(closing); ++it) {
        QPushButton* b = MakeButton(QString::fromUtf16(it->text), it->id);
        const int w = std::max(96, b->sizeHint().width());
        b->setGeometry(x - w, height - 12 - 30, w, 30);
        x -= w + 6;
    }
    connect(GetDlgItem<QPushButton>(IDC_SAVE_AS), &QPushButton::clicked, this,
        &CWorkListCorrectionDialog::OnSaveAs);
    connect(
        GetDlgItem<QPushButton>(IDC_SKIP), &QPushButton::clicked, this, &CWorkListCorrectionDialog::OnSkip);
    setFixedSize(width, height);
    m_pair->focusOverwrite = [this] {
        if (QWidget* w = GetDlgItem(IDOK))
            w->setFocus();
    };
    m_pair->disableSaveAs = [this] {
        if (QWidget* w = GetDlgItem(IDC_SAVE_AS))
            w->setEnabled(false);
    };
}

int CWorkListCorrectionDialog::CurrentIndex() const
{
    return m_pair->m_nCurrentIndex;
}

bool CWorkListCorrectionDialog::LoadFailed() const
{
    return m_pair->m_bLoadFailed != 0;
}

bool CWorkListCorrectionDialog::OnInitDialog()
{
    m_pair->m_nCurrentIndex = 0;
    m_pair->m_bLoadFailed = 0;
    m_pair->m_bCalendarView = MainFrame().Settings().m_bCalendarView != 0;
    if (!m_pair->LoadCurrentPicture(m_auWorkItemsA)) {
        m_pair->m_bLoadFailed = 1;
        // Keeps ShowNextPicture from calling OnNextPicture, so the first picture that does load
        // gets OnFirstPicture instead.
        m_bOpening = true;
        ShowNextPicture();
        m_bOpening = false;
        // No item could be opened, so there is no picture for OnFirstPicture to work on.
        if (IsEnded())
            return false;
    }
    OnFirstPicture();
    m_pair->m_bFitDisplay = true;
    m_pair->UpdateZoomButtons(m_pair->m_fZoom);
    return true;
}

void CWorkListCorrectionDialog::ShowNextPicture()
{
    // Passes over unreadable items. With three items and the second unreadable, a call at index 0
    // fails on 1 and stops on 2; the next call reaches 3, reports the failure once and ends with
    // IDOK.
    for (;;) {
        ++m_pair->m_nCurrentIndex;
        if (size_t(m_pair->m_nCurrentIndex) >= m_auWorkItemsA.size()) {
            if (m_pair->m_bLoadFailed)
                ShowMessage(m_notOpened);
            EndDialog(IDOK);
            return;
        }
        m_pair->After().View().SetAutoRepaint(false);
        const bool loaded = m_pair->LoadCurrentPicture(m_auWorkItemsA);
        m_pair->After().View().SetAutoRepaint(true);
        if (loaded)
            break;
        m_pair->m_bLoadFailed = 1;
    }
    // While the dialog opens, the first picture's own set-up follows there.
    if (m_bOpening)
        return;
    OnNextPicture();
    m_pair->m_fZoom = m_pair->m_fFitZoom;
    m_pair->RenderZoom(m_pair->m_fZoom);
    m_pair->m_bFitDisplay = true;
    m_pair->UpdateZoomButtons(m_pair->m_fZoom);
}

void CWorkListCorrectionDialog::RenderCorrection()
{
    CLeadEx& after = m_pair->After();
    after.View().SetAutoRepaint(false);
    // Starting again from the before picture keeps repeated renders from stacking corrections.
    after.SetPictureHandle(m_pair->Before().PictureHandle());
    ApplyCorrection(&after, m_pair->m_fReferenceWidth);
    m_pair->RenderZoom(m_pair->m_fZoom);
    after.View().SetAutoRepaint(true);
}

void CWorkListCorrectionDialog::Save(const SaveAsRequest& request)
{
    const qint32 itemNo = qint32(m_auWorkItemsA[size_t(m_pair->m_nCurrentIndex)]);
    // The preview's reference width goes along, so a filter sized by ScaleFilterSize grows with
    // the full picture: 4 at reference 1000 becomes 12 at width 3000.
    const double reference = m_pair->m_fReferenceWidth;
    // The picture written is the file loaded afresh at full size with the
    // correction applied, never the pane.
    CLeadEx picture;
    const SaveOutcome out = SaveCorrectedPicture(
        &picture, itemNo, request, m_wording, [this, itemNo, reference](CLeadEx* fresh) {
            ItemData item;
            QString folder;
            if (!g_DesktopManager.GetItemFolder(itemNo, &item, &folder, false))
                return false;
            if (fresh->LoadImageGuarded(ItemFilePath(folder, item), 0, 1, 1, 1) != 0
                || fresh->PictureHandle() == 0)
                return false;
            fresh->View().SetAutoRepaint(false);
            ApplyCorrection(fresh, reference);
            fresh->View().SetAutoRepaint(true);
            return true;
        });
    m_changes.Append(out.changes);
    if (!out.message.isEmpty())
        ShowMessage(out.message, out.caption);
    switch (out.result) {
    case SAVE_DONE:
        // Recorded before moving on, since ShowNextPicture may end the dialog.
        m_auWorkItemsB.push_back(quint32(out.savedItemNo));
        ShowNextPicture();
        break;
    case SAVE_NO_SPACE:
        // Earlier saves stay in m_auWorkItemsB and m_changes even though the result is IDCANCEL.
        EndDialog(IDCANCEL);
        break;
    default:
        // The remaining pictures are not offered after a failed save.
        ShowNextPicture();
        EndDialog(IDCANCEL);
        break;
    }
}

void CWorkListCorrectionDialog::OnOK()
{
    Save(SaveAsRequest());
}

void CWorkListCorrectionDialog::OnSaveAs()
{
    CDlgSaveAs dlg(this);
    dlg.m_nItemNo = qint32(m_auWorkItemsA[size_t(m_pair->m_nCurrentIndex)]);
    dlg.m_context = m_context;
    // Any result other than IDOK or IDFAILED leaves the current picture up for another choice.
    const int result = dlg.DoModal();
    if (result == IDOK) {
        Save(dlg.m_request);
    } else if (result == CDlgSaveAs::IDFAILED) {
        ShowMessage(QStringLiteral("不正な処理が行われました。保存処理が行えませんでした。"));
        ShowNextPicture();
    }
}

void CWorkListCorrectionDialog::OnSkip()
{
    WaitCursor wait;
    ShowNextPicture();
}
