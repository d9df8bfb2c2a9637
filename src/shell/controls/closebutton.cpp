#include "shell/controls/closebutton.h"

#include <QDialog>
#include <QMouseEvent>

CCloseButton::CCloseButton(QWidget* parent)
    : QPushButton(parent)
{
}

void CCloseButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(event);
        return;
    }
    // Posted, so the dialog's cancel runs after the press has been handled.
    if (auto* dialog = qobject_cast<QDialog*>(window()))
        QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    event->accept();
}
