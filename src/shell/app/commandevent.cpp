/*
 * Posts commands as heap-made events, which Qt deletes after delivery.
 */
#include "shell/app/commandevent.h"

#include <QCoreApplication>

void PostCommand(QObject* window, int commandId)
{
    if (window)
        QCoreApplication::postEvent(window, new CCommandEvent(commandId));
}
