/*
 * Shows three lines of text and a Cancel button while items are processed. SetOperation picks the
 * window caption and the first line from a table, SetTexts fills the other two, and callers poll
 * CheckCancel between items.
 */
#include "shell/progress/dlgcopyprogress.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The count line starts with question marks as placeholders until the first SetTexts. No caption
// is set here, so SetOperation should be called before the dialog is shown.
CDlgCopyProgress::CDlgCopyProgress()
    : CProgressDialogBase(true)
    , m_operation(new QLabel(QStringLiteral("複製中です..."), this))
    , m_name(new QLabel(this))
    , m_count(new QLabel(QStringLiteral("? ファイル中 ? ファイル目"), this))
{
    SetDlgCtrlID(m_operation, 3201);
    SetDlgCtrlID(m_name, 3202);
    SetDlgCtrlID(m_count, 3203);
    m_name->setMinimumWidth(300);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_operation);
    layout->addWidget(m_name);
    layout->addWidget(m_count);
    layout->addWidget(MakeCancelButton(), 0, Qt::AlignHCenter);
}

void CDlgCopyProgress::SetOperation(int kind)
{
    static const struct {
        const char16_t* caption;
        const char16_t* line;
    } kinds[] = {
        {u"複製", u"データの複製中..."},
        {u"回転", u"画像の回転中..."},
        {u"コピー", u"データのコピー中..."},
        {u"移動", u"データの移動中..."},
        {u"エクスポート", u"データのエクスポート中..."},
        {u"追加", u"検索履歴に追加中..."},
    };
    // Kinds count from 1 and the table from 0: kind 4 reads kinds[3], the move texts. The guard
    // keeps other values from reading outside the table, so a new row needs the upper limit raised
    // too.
    if (kind < 1 || kind > 6)
        return;
    setWindowTitle(QString::fromUtf16(kinds[kind - 1].caption));
    m_operation->setText(QString::fromUtf16(kinds[kind - 1].line));
}

void CDlgCopyProgress::SetTexts(const QString& fileName, const QString& countLine)
{
    m_name->setText(fileName);
    m_count->setText(countLine);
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
