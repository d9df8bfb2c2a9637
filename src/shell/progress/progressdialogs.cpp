/*
 * Shows the progress of long work that runs on the user-interface thread itself. The work calls
 * Create, reports positions or texts, polls for a cancel and ends with DestroyWindow; the owner's
 * window stays disabled in between. Position reports and cancel polls dispatch the waiting events,
 * which is how a click on Cancel reaches its handler, while the text setters only change labels.
 * Cancelling just raises a flag, and the work decides when to stop and close the dialog.
 */
#include "shell/progress/progressdialogs.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CProgressDialogBase::CProgressDialogBase(QWidget* parent)
    : QDialog(parent)
{
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_cancelButton = new QPushButton(QStringLiteral("キャンセル"), this);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { m_cancel = true; });
}

CProgressDialogBase::~CProgressDialogBase()
{
    // A dialog still open is closed here, since its owner would otherwise stay disabled after the
    // dialog has gone.
    if (m_created)
        DestroyWindow();
}

int CProgressDialogBase::Create(QWidget* owner)
{
    QWidget* top = owner ? owner->window() : nullptr;
    // Only a window that was enabled is remembered, so a nested dialog does not re-enable an owner
    // that an outer one disabled.
    if (top && top->isEnabled()) {
        top->setEnabled(false);
        m_disabledOwner = top;
    }
    show();
    if (!isVisible() && QCoreApplication::instance()) {
        if (m_disabledOwner)
            m_disabledOwner->setEnabled(true);
        m_disabledOwner = nullptr;
        return 0;
    }
    m_created = true;
    // Dispatching once here lets the window paint before the work makes its first report.
    PumpEvents();
    return 1;
}

void CProgressDialogBase::DestroyWindow()
{
    // The pointer is null when nothing was disabled or when the owner has been destroyed
    // meanwhile; clearing it below makes a second call leave the owner alone.
    if (m_disabledOwner)
        m_disabledOwner->setEnabled(true);
    m_disabledOwner = nullptr;
    m_created = false;
    hide();
}

int CProgressDialogBase::TakeCancel()
{
    // Events go first so that a click still queued is seen by this poll. Several clicks between
    // two polls count as one, because the flag is cleared once it is read.
    PumpEvents();
    const bool cancel = m_cancel;
    m_cancel = false;
    return cancel ? 1 : 0;
}

void CProgressDialogBase::PumpEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CProgressDialogBase::reject()
{
    // Escape and the close box count as a press of cancel; the work ends the dialog.
    m_cancel = true;
}

CDlgProgress::CDlgProgress(const QString& caption, bool withTextLine, QWidget* parent)
    : CProgressDialogBase(parent)
    , m_bar(new QProgressBar(this))
{
    setWindowTitle(caption.isEmpty() ? QStringLiteral("処理中") : caption);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    // The text line and the percent label exclude each other: one of m_text and m_percent stays
    // null, and the methods that use them test for that.
    if (withTextLine) {
        m_text = new QLabel(this);
        layout->addWidget(m_text);
    }
    auto* row = new QHBoxLayout;
    row->addWidget(m_bar, 1);
    if (!withTextLine) {
        m_percent = new QLabel(QStringLiteral("0%"), this);
        row->addWidget(m_percent);
    }
    layout->addLayout(row);
    layout->addWidget(m_cancelButton, 0, Qt::AlignRight);
}

void CDlgProgress::SetRange(int low, int high)
{
    // The bar's range is 16-bit.
    m_low = qBound(-32768, low, 32767);
    m_high = qBound(-32768, high, 32767);
    m_bar->setRange(m_low, m_high);
}

void CDlgProgress::SetPos(int pos)
{
    PumpEvents();
    m_pos = pos;
    m_bar->setValue(qBound(m_low, pos, m_high));
    if (m_percent)
        m_percent->setText(PercentText());
}

QString CDlgProgress::PercentText() const
{
    const int span = m_high - m_low;
    // The position is held within the range and the share truncated: 101 in 50..250 gives 51 * 100
    // / 200 = 25. The product is formed in 64 bits because 100 times a wide span needs the room
    // when the ends are near their limits. An empty or reversed range gives 0, which also avoids a
    // division by zero.
    const int percent = span > 0 ? int((qint64(qBound(m_low, m_pos, m_high)) - m_low) * 100 / span) : 0;
    return QStringLiteral("%1%").arg(percent);
}

void CDlgProgress::SetText(const QString& text)
{
    if (m_text)
        m_text->setText(text);
}

QString CDlgProgress::Text() const
{
    return m_text ? m_text->text() : QString();
}

CDlgCopyProgress::CDlgCopyProgress(QWidget* parent)
    : CProgressDialogBase(parent)
    , m_operation(new QLabel(this))
    , m_name(new QLabel(this))
    , m_count(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_operation);
    layout->addWidget(m_name);
    layout->addWidget(m_count);
    layout->addWidget(m_cancelButton, 0, Qt::AlignRight);
}

void CDlgCopyProgress::SetOperation(int code)
{
    static const struct {
        const char16_t* caption;
        const char16_t* line;
    } ops[] = {
        {u"複製", u"データの複製中..."},
        {u"回転", u"画像の回転中..."},
        {u"コピー", u"データのコピー中..."},
        {u"移動", u"データの移動中..."},
        {u"エクスポート", u"データのエクスポート中..."},
        {u"追加", u"検索履歴に追加中..."},
    };
    // Codes start at 1 and the table at 0, so code 3 picks ops[2]. A code outside the table leaves
    // the title and the line as they were; a new row needs this limit raised too.
    if (code < 1 || code > 6)
        return;
    setWindowTitle(QString::fromUtf16(ops[code - 1].caption));
    m_operation->setText(QString::fromUtf16(ops[code - 1].line));
}

void CDlgCopyProgress::SetTexts(const QString& first, const QString& second)
{
    // No events are dispatched here, so the new texts are painted at the next dispatch, such as
    // the one in CheckCancel.
    m_name->setText(first);
    m_count->setText(second);
}

QString CDlgCopyProgress::OperationText() const
{
    return m_operation->text();
}
QString CDlgCopyProgress::NameText() const
{
    return m_name->text();
}
QString CDlgCopyProgress::CountText() const
{
    return m_count->text();
}

CDlgImportProgress::CDlgImportProgress(QWidget* parent)
    : CProgressDialogBase(parent)
    , m_bar(new QProgressBar(this))
    , m_percent(new QLabel(QStringLiteral("0%"), this))
    , m_text(new QLabel(this))
{
    setWindowTitle(QStringLiteral("インポート"));
    m_bar->setRange(0, 100);
    // The percent has its own label beside the bar, so the bar's built-in text is off.
    m_bar->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    auto* row = new QHBoxLayout;
    row->addWidget(m_bar, 1);
    row->addWidget(m_percent);
    layout->addLayout(row);
    layout->addWidget(m_cancelButton, 0, Qt::AlignRight);
}

void CDlgImportProgress::SetRange(int low, int high)
{
    m_bar->setRange(low, high);
}

QString CDlgImportProgress::CountLine() const
{
    // A single file needs no count. Otherwise the total comes first and the index second: file 2
    // of 5 reads "5ファイル中の2ファイル目", and the line break puts the file name below it.
    if (m_nFileTotal == 1)
        return QString();
    return QStringLiteral("%1ファイル中の%2ファイル目\n").arg(m_nFileTotal).arg(m_nFileIndex);
}

void CDlgImportProgress::SetFileName(const QString& name)
{
    // Kept because SetImportingText and SetFileStatusText rebuild the whole text from it, so the
    // name must be set before they are called. SetFileCount changes no label itself; its numbers
    // show from the next text call on.
    m_fileName = name;
    m_text->setText(CountLine() + QStringLiteral("%1 をインポート中です。").arg(name));
}

void CDlgImportProgress::SetImportingText(const QString& qualifier)
{
    m_text->setText(CountLine() + m_fileName + qualifier + QStringLiteral(" をインポート中です。"));
}

void CDlgImportProgress::SetFileStatusText(const QString& status)
{
    m_text->setText(CountLine() + m_fileName + status);
}

void CDlgImportProgress::SetPos(int pos)
{
    PumpEvents();
    m_bar->setValue(qBound(m_bar->minimum(), pos, m_bar->maximum()));
    m_percent->setText(QStringLiteral("%1%").arg(pos));
}

QString CDlgImportProgress::Text() const
{
    return m_text->text();
}
QString CDlgImportProgress::PercentText() const
{
    return m_percent->text();
}
