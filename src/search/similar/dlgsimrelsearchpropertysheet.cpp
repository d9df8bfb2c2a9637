/*
 * Turns the search sheet into one with a single search button by taking the second one out of the
 * button box and keeping it hidden and disabled.
 */
#include "search/similar/dlgsimrelsearchpropertysheet.h"

#include <QDialogButtonBox>
#include <QPushButton>

CDlgSimrelSearchPropertySheet::CDlgSimrelSearchPropertySheet(const QString& caption, QWidget* owner)
    : CDlgSearchPropertySheet(caption, QStringLiteral("OK"), owner)
{
    QPushButton* again = SearchAgainButton();
    if (auto* box = qobject_cast<QDialogButtonBox*>(again->parentWidget()))
        box->removeButton(again);
    again->setParent(this);
    again->hide();
    again->setEnabled(false);
}

bool CDlgSimrelSearchPropertySheet::OnInitDialog()
{
    const bool ok = CDlgSearchPropertySheet::OnInitDialog();
    // The base class has just run EnableSearchAgain, which may have enabled the button again.
    SearchAgainButton()->hide();
    SearchAgainButton()->setEnabled(false);
    return ok;
}
