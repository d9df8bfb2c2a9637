/*
 * Casts the application object to a Qt class; a null one gives false.
 */
#include "platform/ui/application.h"

#include <QApplication>

bool HasWidgetApplication()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool HasGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
