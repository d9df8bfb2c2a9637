/*
 * Renames six favourites, one at a time, through a single edit field. OnInitDialog copies the
 * names into m_work; OnChoose loads the selected one into the field, OnUpdate writes the field
 * back to m_work and the radio's label, and OnOK publishes the whole working copy. Names changed
 * with the button thus reach m_strNames on OK alone.
 */
#include "shell/preferences/dlgkankyotag.h"

#include "platform/ui/messagebox.h"
#include "shell/preferences/kankyorules.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDlgKankyoTag::CDlgKankyoTag(QWidget* parent)
    : CKankyoPage(354, QStringLiteral("お気に入り"), parent)
{
    std::vector<std::pair<int, QString>> radios;
    for (int i = 0; i < 6; ++i)
        radios.emplace_back(1204 + i, QString());
    m_radios = MakeRadioGroup(radios);
    m_edit = new QLineEdit(this);
    SetDlgCtrlID(m_edit, 4000);
    m_update = new QPushButton(QStringLiteral("更新"), this);
    SetDlgCtrlID(m_update, 1293);

    auto* box = new QGroupBox(QStringLiteral("お気に入りの名称"), this);
    auto* grid = new QGridLayout(box);
    // The grid fills column by column, three to a column: index 4 goes to row 1, column 1.
    for (int i = 0; i < 6; ++i)
        grid->addWidget(m_radios->button(i), i % 3, i / 3);
    auto* row = new QHBoxLayout;
    row->addWidget(m_edit, 1);
    row->addWidget(m_update);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(row);
    layout->addStretch();

    // The group's ids are the positions 0 to 5, not the control ids from 1204, so OnChoose can
    // index m_work directly.
    connect(m_radios, &QButtonGroup::idClicked, this, &CDlgKankyoTag::OnChoose);
    connect(
        m_edit, &QLineEdit::textChanged, this, [this] { m_update->setEnabled(!m_edit->text().isEmpty()); });
    connect(m_update, &QPushButton::clicked, this, &CDlgKankyoTag::OnUpdate);
}

void CDlgKankyoTag::OnInitDialog()
{
    m_work = m_strNames;
    for (int i = 0; i < 6; ++i)
        m_radios->button(i)->setText(m_work[size_t(i)]);
    CheckIndex(m_radios, 0);
    m_nEditing = 0;
    m_edit->setText(m_work[0]);
    // Must follow setText, whose textChanged signal enables the button for a non-empty name.
    m_update->setEnabled(false);
}

void CDlgKankyoTag::OnChoose(int index)
{
    m_nEditing = index;
    m_edit->setText(m_work[size_t(index)]);
}

void CDlgKankyoTag::OnUpdate()
{
    const QString name = m_edit->text();
    if (!FavoriteNameFits(name)) {
        ShowMessage(QStringLiteral("名称が長すぎます。全角20文字以内にしてください。"),
            QStringLiteral("お気に入りの名称変更"), MB_OK);
        // A name that is too long stays in the field for correction; m_work and the label keep the
        // previous one.
        return;
    }
    m_work[size_t(m_nEditing)] = name;
    m_radios->button(m_nEditing)->setText(name);
}

void CDlgKankyoTag::OnOK()
{
    m_strNames = m_work;
}
