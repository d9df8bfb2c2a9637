/*
 * Finds a page's controls by the decimal id that Make sets as object name, and asks before a
 * change discards a manual layout.
 */
#include "print/pages/printpage.h"

#include "platform/ui/messagebox.h"
#include "print/dialog/dlgprint.h"

CPrintPage::CPrintPage(CDlgPrint& dialog, QWidget* parent)
    : QWidget(parent)
    , m_dlg(dialog)
{
}

QWidget* CPrintPage::Item(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

MainFrameSettings& CPrintPage::S() const
{
    return m_dlg.Engine().Settings();
}

bool CPrintPage::ConfirmLayoutReset(const QString& caption)
{
    if (!m_dlg.Engine().m_bManualLayout)
        return true;
    if (ShowMessage(QStringLiteral("この処理を行うとレイアウトが基準に戻ります。よろしいですか？"), caption,
            MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return false;
    // Cleared only on Yes; later changes then pass without a question until the flag is set again.
    m_dlg.Engine().m_bManualLayout = false;
    return true;
}
