/*
 * Shows a main and a sub message during work that offers no way to cancel; SetMessage replaces
 * either line.
 */
#include "shell/progress/dlgmultipurpose.h"

#include "shell/controls/bufferedstatic.h"

#include <QPushButton>
#include <QVBoxLayout>

CDlgMultiPurpose::CDlgMultiPurpose()
    : CProgressDialogBase(false)
    , m_main(new CBufferedStatic(this))
    , m_sub(new CBufferedStatic(this))
{
    setWindowTitle(QStringLiteral("多用途"));
    // With CustomizeWindowHint only the hints named here apply, so the title bar has no close
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetDlgCtrlID(m_main, 1204);
    SetDlgCtrlID(m_sub, 1205);
    const int line = fontMetrics().height();
    m_main->setMinimumSize(360, 3 * line);
    m_sub->setMinimumSize(360, 2 * line);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_main);
    layout->addWidget(m_sub);
    // The template's Cancel exists but is never shown: the work cannot stop.
    QPushButton* cancel = MakeCancelButton();
    // Hidden explicitly, because Qt shows child widgets together with their parent unless they
    // were hidden before.
    cancel->setVisible(false);
}

void CDlgMultiPurpose::SetMessage(int which, const QString& text)
{
    if (which == 0) {
        m_main->setText(text);
    } else if (which == 1) {
        m_sub->setText(text);
        // setText alone may leave the painting to the event loop; repaint does it before
        // returning. Any other value of `which` is ignored.
        m_sub->repaint();
    }
}

QString CDlgMultiPurpose::MainText() const
{
    return m_main->text();
}

QString CDlgMultiPurpose::SubText() const
{
    return m_sub->text();
}
