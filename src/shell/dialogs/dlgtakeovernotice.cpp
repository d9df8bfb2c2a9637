/*
 * Builds a frameless notice with fixed text and shows it centred on the primary screen, without
 * waiting for an answer.
 */
#include "shell/dialogs/dlgtakeovernotice.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

CDlgTakeOverNotice::CDlgTakeOverNotice(QWidget* owner)
    : CDialogBase(owner)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(false);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* text = new QLabel(
        QStringLiteral("Orrindaの\n旧バージョンのデータを引き継いでいます。\nしばらくお待ちください。"),
        frame);
    text->setAlignment(Qt::AlignCenter);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(24, 18, 24, 18);
    inner->addWidget(text);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
}

bool CDlgTakeOverNotice::Create()
{
    // The final size must be known before centring. On a 1920 x 1040 area a 300 x 100 notice is
    // moved to 810, 470.
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    show();
    repaint();
    return isVisible();
}
