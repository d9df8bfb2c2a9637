// The in-place edit of a cell's title: a field over the title section that ends
// in the data pane's title change.
#include "browser/rename/itemrename.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "browser/thumbpane/thumbpanehost.h"
#include "platform/ui/messagebox.h"
#include "shell/controls/titleedit.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/desktopmanager.h"

// Refuses an index with no cell or entry, and refuses while a field is open, so m_titleEdit and
// m_nTitleEditIndex describe one edit at a time. The field reports its end through EditEnded,
// which leads to EndTitleEdit.
void CDataThumbWnd::BeginTitleEdit(int index)
{
    CThumbCell* cell = Cell(index);
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!cell || !entry || m_titleEdit)
        return;
    // Scroll first: the field is placed from ScrollOffset() below, so a later scroll would leave
    // it away from its title.
    ScrollIntoView(index);
    auto* edit = new CTitleEdit(viewport(), 2024);
    m_titleEdit = edit;
    m_nTitleEditIndex = index;
    const QRect title = cell->TitleRect().translated(cell->ContentRect().topLeft() - ScrollOffset());
    edit->setGeometry(title.adjusted(1, 0, 1, 0));
    edit->setFont(m_fontBold);
    edit->SetMeasureFont(m_fontBold);
    QString text = entry->Item.Title;
    if (m_pane.Frame().Settings().KankyoShowExtMode != 0)
        text += QLatin1Char('.') + entry->Item.Ext;
    edit->setText(text);
    // Kept with the extension when that is shown, so EndTitleEdit compares like with like and an
    // untouched title starts no rename.
    edit->m_strOriginal = text;
    edit->SetMinWidth(title.width() - 1);
    edit->FitToText();
    connect(edit, &CTitleEdit::EditEnded, this, [this](int, bool cancelled) { EndTitleEdit(cancelled); });
    edit->show();
    edit->Begin();
    m_pane.Frame().LoadModeAccelerators(1);
}

void CDataThumbWnd::EndTitleEdit(bool cancelled)
{
    CTitleEdit* edit = m_titleEdit;
    if (!edit)
        return;
    m_pane.Frame().LoadModeAccelerators(0);
    const int index = m_nTitleEditIndex;
    const QString text = edit->text().trimmed();
    const QString original = edit->m_strOriginal;
    // Cleared before the rename and its message box, so a second EditEnded stops at the null test
    // above. The field may still be emitting the signal that led here, hence deleteLater.
    m_titleEdit = nullptr;
    edit->deleteLater();
    bool reopen = false;
    if (!cancelled && text != original) {
        const int code = m_pane.RenameItem(index, text, original);
        // Codes 0 and -1 end quietly; other negative codes show a message but do not reopen the
        // field.
        if (code != 0 && code != -1) {
            ShowMessage(
                GetRenameMessage(code, text), QStringLiteral("タイトルの変更"), MB_OK | MB_ICONEXCLAMATION);
            // A title the user can put right opens again.
            reopen = code > 0;
        }
    }
    if (reopen) {
        // Queued, so the new field opens after this call has returned. It starts from the entry's
        // title, not from the refused text.
        QMetaObject::invokeMethod(
            this, [this, index] { BeginTitleEdit(index); }, Qt::QueuedConnection);
        return;
    }
    setFocus();
    if (CThumbCell* cell = Cell(index)) {
        cell->ComputeLayout();
        RepaintCell(index);
    }
}
