/*
 * Puts a question with a row of four buttons, each ending the dialog with its own id as the
 * result. The texts are read in OnInitDialog, so they must be set before the dialog runs.
 */
#include "shell/dialogs/dlgyesnoall.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CDlgYesNoAll::CDlgYesNoAll(QWidget* owner)
    : CDialogBase(owner)
    , m_message(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Linkvane"));
    SetDlgCtrlID(m_message, 574);
    m_message->setWordWrap(true);
    m_message->setMinimumWidth(360);
    // Room for four lines is reserved, so shorter messages do not shrink the dialog.
    m_message->setMinimumHeight(4 * m_message->fontMetrics().height());
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    auto* row = new QHBoxLayout;
    row->addStretch();
    const struct {
        const char16_t* text;
        int id;
    } answers[] = {
        {u"はい(&Y)", IDYES},
        {u"すべてはい(&A)", IDYESTOALL},
        {u"いいえ(&N)", IDNO},
        {u"すべていいえ(&L)", IDNOTOALL},
    };
    for (const auto& a : answers) {
        QPushButton* button = MakeButton(QString::fromUtf16(a.text), a.id);
        // Captured by value: the answers table is gone once the constructor returns, long before a
        // click.
        const int id = a.id;
        connect(button, &QPushButton::clicked, this, [this, id] { EndDialog(id); });
        row->addWidget(button);
    }
    layout->addLayout(row);
}

bool CDlgYesNoAll::OnInitDialog()
{
    m_message->setText(m_strMessage);
    // An empty caption keeps the title set by the constructor.
    if (!m_strCaption.isEmpty())
        setWindowTitle(m_strCaption);
    CenterOver(GetOwner());
    return true;
}
