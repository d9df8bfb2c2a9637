/*
 * Shows which file is being imported and how far the import has come. The text is put together
 * anew at each call from the count fields, the kept name and the caller's words, so SetFileCount
 * has to come before SetFileName.
 */
#include "shell/progress/dlgimportprogress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// m_part is handed the percent label, so m_percent must stay declared before it in the class:
// members are initialised in declaration order.
CDlgImportProgress::CDlgImportProgress()
    : CProgressDialogBase(true)
    , m_text(new QLabel(this))
    , m_percent(new QLabel(QStringLiteral(" 0 %"), this))
    , m_part(this, 3391, 1, m_percent)
{
    setWindowTitle(QStringLiteral("インポート"));
    SetDlgCtrlID(m_text, 3393);
    m_text->setMinimumWidth(320);
    // Room for two lines, since the count line ends in a line break and the name follows below it.
    m_text->setMinimumHeight(2 * m_text->fontMetrics().height());
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetDlgCtrlID(m_percent, 3392);
    m_percent->setMinimumWidth(m_percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 4);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    auto* row = new QHBoxLayout;
    row->addWidget(m_part.Bar(), 1);
    row->addWidget(m_percent);
    layout->addLayout(row);
    layout->addWidget(MakeCancelButton(), 0, Qt::AlignHCenter);
}

QString CDlgImportProgress::CountLine() const
{
    // A single file needs no number. With total 12 and index 3 the line reads "12ファイル中の3ファイル目";
    // the total comes first.
    if (m_nFileTotal == 1)
        return QString();
    return QStringLiteral("%1ファイル中の%2ファイル目\n").arg(m_nFileTotal).arg(m_nFileIndex);
}

void CDlgImportProgress::SetFileName(const QString& name)
{
    m_fileName = name;
    m_text->setText(CountLine() + name + QStringLiteral(" をインポート中です。"));
}

void CDlgImportProgress::SetImportingText(const QString& suffix)
{
    // The suffix is not kept, so the next call starts from the bare name again.
    m_text->setText(CountLine() + m_fileName + suffix + QStringLiteral(" をインポート中です。"));
}

void CDlgImportProgress::SetFileStatusText(const QString& status)
{
    m_text->setText(CountLine() + m_fileName + status);
}

void CDlgImportProgress::SetPos(int pos)
{
    Pump();
    m_part.SetPos(pos);
}

QString CDlgImportProgress::Text() const
{
    return m_text->text();
}
