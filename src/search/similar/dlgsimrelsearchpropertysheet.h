#pragma once
// The criteria sheet of the similar-image search and of the shake and defocus
// search: the search sheet with its own button 101 "OK" and no search among the
// previous hits.
#include "search/sheet/dlgsearchpropertysheet.h"

class CDlgSimrelSearchPropertySheet : public CDlgSearchPropertySheet
{
    Q_OBJECT
public:
    explicit CDlgSimrelSearchPropertySheet(const QString& caption, QWidget* owner = nullptr);
    bool OnInitDialog() override;
};

// The shake and defocus search's sheet is the same sheet under its own caption.
class CDlgDeshakSearchPropertySheet : public CDlgSimrelSearchPropertySheet
{
    Q_OBJECT
public:
    using CDlgSimrelSearchPropertySheet::CDlgSimrelSearchPropertySheet;
};
