#pragma once
// The look of the window's menus (the menu bar's and the context menus): the
// program's own style, except that a greyed item is highlighted under the
// pointer as an enabled one is, so that its prompt reaches the status bar and
// tells what the command would do.
#include <QProxyStyle>

class CMenuStyle : public QProxyStyle
{
public:
    CMenuStyle();
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* returnData) const override;
};
