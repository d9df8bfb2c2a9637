/*
 * Builds a dialog whose icon is a drag source for a list of files. OnInitDialog starts the writing
 * program, hides the owner's window and turns m_paths into MIME data; the event filter then starts
 * a drag on each left press on the icon. Closing through OnCancel or the destructor brings the
 * hidden window back.
 */
#include "shell/dialogs/dlgcdwriting.h"

#include <QDrag>
#include <QEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A disc with the files going onto it.
QPixmap discIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The focal point at 10, 10 lies up and left of the centre, which puts the highlight there.
    QRadialGradient shine(16, 16, 15, 10, 10);
    shine.setColorAt(0, QColor(0xF4, 0xF4, 0xFF));
    shine.setColorAt(0.6, QColor(0xB8, 0xC8, 0xE8));
    shine.setColorAt(1, QColor(0x90, 0xA0, 0xC8));
    p.setPen(QColor(0x50, 0x60, 0x80));
    p.setBrush(shine);
    p.drawEllipse(QPointF(16, 16), 14.5, 14.5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 16), 4, 4);
    return pm;
}

} // namespace

CDlgCDWriting::CDlgCDWriting(QWidget* owner)
    : CDialogBase(owner)
{
    setWindowTitle(QStringLiteral("CDライティング"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        QStringLiteral("CDに書き込むデータの準備ができました。\n\n"
                       "下のアイコンをCDライティングソフトへドラッグ・アンド・ドロップしてください。"),
        this);
    layout->addWidget(text);
    m_icon = new QLabel(this);
    m_icon->setPixmap(discIcon());
    m_icon->setFixedSize(40, 40);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setCursor(Qt::OpenHandCursor);
    SetDlgCtrlID(m_icon, IDC_ICON);
    // The label has no drag handling of its own, so its mouse events pass through eventFilter
    // first.
    m_icon->installEventFilter(this);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    auto* close = MakeButton(QStringLiteral("閉じる"), IDCANCEL);
    layout->addWidget(close, 0, Qt::AlignHCenter);
}

CDlgCDWriting::~CDlgCDWriting()
{
    // The MIME data has no parent, so the dialog must delete it.
    delete m_data;
    if (m_hiddenParent)
        m_hiddenParent->show();
}

bool CDlgCDWriting::OnInitDialog()
{
    if (!m_strWritingProgram.isEmpty())
        QProcess::startDetached(m_strWritingProgram, {});
    QWidget* owner = GetOwner();
    // Only a visible window is hidden and remembered; one that was hidden already is not shown on
    // closing.
    if (owner && owner->window() && owner->window()->isVisible()) {
        m_hiddenParent = owner->window();
        m_hiddenParent->hide();
    }
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    delete m_data;
    m_data = nullptr;
    if (!m_paths.isEmpty()) {
        QList<QUrl> urls;
        for (const QString& path : m_paths)
            urls << QUrl::fromLocalFile(path);
        m_data = new QMimeData;
        m_data->setUrls(urls);
    }
    // Without files there is no MIME data, and the icon is disabled.
    m_icon->setEnabled(m_data != nullptr);
    return true;
}

void CDlgCDWriting::OnCancel()
{
    if (m_hiddenParent) {
        m_hiddenParent->show();
        // Cleared so that the destructor does not show the window a second time.
        m_hiddenParent = nullptr;
    }
    CDialogBase::OnCancel();
}

bool CDlgCDWriting::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_icon && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_data) {
        StartDrag();
        return true;
    }
    return CDialogBase::eventFilter(watched, event);
}

void CDlgCDWriting::StartDrag()
{
    // The drag owns what it carries: it gets a copy, so a second drag still has
    // the list.
    auto* data = new QMimeData;
    data->setUrls(m_data->urls());
    auto* drag = new QDrag(m_icon);
    drag->setMimeData(data);
    drag->setPixmap(m_icon->pixmap());
    // Copy is the only action offered, so a target cannot ask to move the staged files away.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}
