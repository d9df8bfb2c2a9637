/*
 * Runs one title edit at a time over a thumbnail cell. Begin lays a text field on the cell's title
 * and ties the field's EditEnded signal to End, which takes the field down and hands a changed
 * title to the pane. A refusal that can be put right leads back to Begin by way of the event loop.
 */
#include "browser/thumbpane/thumbtitleedit.h"

#include "browser/rename/itemrename.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "browser/thumbpane/thumbpanehost.h"
#include "platform/ui/messagebox.h"
#include "shell/controls/titleedit.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/desktopmanager.h"

CThumbTitleEdit::CThumbTitleEdit(CDataThumbWnd& view, IThumbPaneHost& pane)
    : m_view(view)
    , m_pane(pane)
{
}

void CThumbTitleEdit::Begin(int index)
{
    CThumbCell* cell = m_view.Cell(index);
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!cell || !entry || m_edit)
        return;
    m_view.Layout().ScrollIntoView(index);
    auto* edit = new CTitleEdit(m_view.viewport(), 2024);
    m_edit = edit;
    m_nIndex = index;
    // The title rectangle is relative to its cell; adding the cell's content corner and taking off
    // the scroll offset gives viewport coordinates, so the scrolling must come first.
    const QRect title
        = cell->TitleRect().translated(cell->ContentRect().topLeft() - m_view.Layout().ScrollOffset());
    edit->setGeometry(title.adjusted(1, 0, 1, 0));
    edit->setFont(m_view.BoldFont());
    edit->SetMeasureFont(m_view.BoldFont());
    QString text = entry->Item.Title;
    if (m_pane.Frame().Settings().KankyoShowExtMode != 0)
        text += QLatin1Char('.') + entry->Item.Ext;
    edit->setText(text);
    edit->m_strOriginal = text;
    edit->SetMinWidth(title.width() - 1);
    edit->FitToText();
    QObject::connect(edit, &CTitleEdit::EditEnded, &m_view, [this](int, bool cancelled) { End(cancelled); });
    edit->show();
    edit->Begin();
    m_pane.Frame().LoadModeAccelerators(1);
}

void CThumbTitleEdit::End(bool cancelled)
{
    CTitleEdit* edit = m_edit;
    if (!edit)
        return;
    m_pane.Frame().LoadModeAccelerators(0);
    const int index = m_nIndex;
    const QString text = edit->text().trimmed();
    const QString original = edit->m_strOriginal;
    // Cleared before the rename, so that an EditEnded sent during it or its message finds no edit
    // and returns. The field may still be sending its signal, hence deleteLater.
    m_edit = nullptr;
    edit->deleteLater();
    bool reopen = false;
    if (!cancelled && text != original) {
        const int code = m_pane.RenameItem(index, text, original);
        // -1 ends without a message; the other negative codes tell the user but do not reopen the
        // field.
        if (code != 0 && code != -1) {
            ShowMessage(
                GetRenameMessage(code, text), QStringLiteral("タイトルの変更"), MB_OK | MB_ICONEXCLAMATION);
            // A title the user can put right opens again.
            reopen = code > 0;
        }
    }
    if (reopen) {
        QMetaObject::invokeMethod(
            &m_view, [this, index] { Begin(index); }, Qt::QueuedConnection);
        return;
    }
    m_view.setFocus();
    if (CThumbCell* cell = m_view.Cell(index)) {
        cell->ComputeLayout();
        m_view.RepaintCell(index);
    }
}
