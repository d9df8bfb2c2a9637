/*
 * Wraps a style of the application's kind and answers one menu hint itself, leaving the rest to
 * the base.
 */
#include "shell/mainframe/menustyle.h"

#include <QApplication>

// The style goes in by name because a proxy takes ownership of a style object handed to it.
CMenuStyle::CMenuStyle()
    : QProxyStyle(QApplication::style() ? QApplication::style()->name() : QString())
{
}

int CMenuStyle::styleHint(
    StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const
{
    if (hint == SH_Menu_AllowActiveAndDisabled)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
