/*
 * Pushes a wait cursor onto Qt's override stack and pops it on destruction, so nested objects
 * balance.
 */
#include "platform/ui/waitcursor.h"

#include "platform/ui/application.h"

#include <QCursor>
#include <QGuiApplication>

WaitCursor::WaitCursor()
    : m_on(HasGuiApplication())
{
    if (m_on)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    if (m_on)
        QGuiApplication::restoreOverrideCursor();
}
