#include "shell/preferences/dlgkankyothumb.h"

#include "shell/preferences/extensionlistdialog.h"
#include "shell/preferences/kankyorules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDlgKankyoThumb::CDlgKankyoThumb(QWidget* parent)
    : CKankyoPage(10584, QStringLiteral("サムネイル"), parent)
{
    m_edit = new QLineEdit(this);
    SetDlgCtrlID(m_edit, 1030);
    // The extension-list dialog comes with the search; without it the list is
    // typed by hand.
    auto* browse = new QPushButton(QStringLiteral("参照 ..."), this);
    SetDlgCtrlID(browse, 1031);
    browse->setEnabled(Seam<IExtensionListDialog>().IsAvailable());
    connect(browse, &QPushButton::clicked, this, [this] {
        QString list = m_edit->text();
        if (Seam<IExtensionListDialog>().Edit(window(), 3, list))
            m_edit->setText(list);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(m_edit, 1);
    row->addWidget(browse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("サムネイルを作成する文書の拡張子"), this));
    layout->addLayout(row);
    layout->addStretch();
}

void CDlgKankyoThumb::OnInitDialog()
{
    m_edit->setText(ThumbExtToEditText(m_strExtensions));
}

bool CDlgKankyoThumb::OnKillActive()
{
    if (ThumbExtFromEditText(m_edit->text(), &m_strChecked))
        return true;
    PageMessage(QStringLiteral("対象ファイルの拡張子が不正です。"));
    m_edit->setFocus();
    return false;
}

void CDlgKankyoThumb::OnOK()
{
    // OK runs only after a passed check of the page in front; a page left
    // earlier was checked when it was left.
    if (ThumbExtFromEditText(m_edit->text(), &m_strChecked))
        m_strExtensions = m_strChecked;
}
