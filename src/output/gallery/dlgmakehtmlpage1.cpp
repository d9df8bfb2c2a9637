/*
 * Builds the first wizard page in code and keeps its public members and its controls in step. The
 * wizard fills the members beforehand, OnInitDialog pushes them into the controls once, and after
 * that UpdateData(true) copies the controls back on activation, on a layout click and on Next.
 * ApplyLayout works from m_nLayout and not from the radio buttons, so a transfer has to come
 * before it.
 */
#include "output/gallery/dlgmakehtmlpage1.h"

#include "output/gallery/dlgmakehtmlpage3.h"
#include "output/gallery/dlgmakehtmlwizard.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QComboBox* EditableCombo(QWidget* parent, const QStringList& items, int id)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    // A typed value stays in the edit field alone; with NoInsert, pressing Enter does not add it
    // to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    combo->setMinimumWidth(70);
    CDialogBase::SetDlgCtrlID(combo, id);
    return combo;
}

// Both ends are included: Numbers(1, 16) gives the sixteen texts "1" to "16". A from above to
// gives an empty list.
QStringList Numbers(int from, int to)
{
    QStringList list;
    for (int i = from; i <= to; ++i)
        list << QString::number(i);
    return list;
}

} // namespace

CDlgMakeHTMLPage1::CDlgMakeHTMLPage1(CDlgMakeHTMLWizard* sheet)
    : QWidget(sheet)
    , m_sheet(sheet)
{
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    outer->addLayout(left, 1);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("HTMLタイトル："), this));
    m_title = new QLineEdit(this);
    CDialogBase::SetDlgCtrlID(m_title, IDC_TITLE);
    titleRow->addWidget(m_title, 1);
    left->addLayout(titleRow);

    auto* kind = new QGroupBox(QStringLiteral("サムネイルの種類"), this);
    auto* kindLayout = new QVBoxLayout(kind);
    const QString texts[4]
        = {QStringLiteral("インデックス形式　（一覧表）"), QStringLiteral("アルバム形式　左寄せ"),
            QStringLiteral("アルバム形式　右寄せ"), QStringLiteral("アルバム形式　左右交互")};
    auto* group = new QButtonGroup(this);
    // The index i is the layout number throughout: the place in m_layouts, the offset of the
    // control id (i = 3 gives 4004) and the value UpdateData stores in m_nLayout. The order of the
    // texts must therefore follow the layout numbers.
    for (int i = 0; i < 4; ++i) {
        m_layouts[i] = new QRadioButton(texts[i], kind);
        CDialogBase::SetDlgCtrlID(m_layouts[i], IDC_LAYOUT_INDEX + i);
        group->addButton(m_layouts[i], i);
        kindLayout->addWidget(m_layouts[i]);
        // clicked is sent for the user's clicks but not for setChecked, so filling the controls in
        // UpdateData(false) does not run OnLayoutChanged halfway through.
        connect(m_layouts[i], &QRadioButton::clicked, this, [this] { OnLayoutChanged(); });
    }
    left->addWidget(kind);

    auto* layoutBox = new QGroupBox(QStringLiteral("サムネイルのレイアウト"), this);
    auto* grid = new QGridLayout(layoutBox);
    grid->addWidget(new QLabel(QStringLiteral("行数："), layoutBox), 0, 0);
    m_rows = EditableCombo(layoutBox, Numbers(1, 16), IDC_ROWS);
    grid->addWidget(m_rows, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("行"), layoutBox), 0, 2);
    m_colsLabel = new QLabel(QStringLiteral("列数："), layoutBox);
    CDialogBase::SetDlgCtrlID(m_colsLabel, IDC_COLS_LABEL);
    grid->addWidget(m_colsLabel, 1, 0);
    m_cols = EditableCombo(layoutBox, Numbers(1, 16), IDC_COLS);
    grid->addWidget(m_cols, 1, 1);
    m_colsUnit = new QLabel(QStringLiteral("列"), layoutBox);
    CDialogBase::SetDlgCtrlID(m_colsUnit, IDC_COLS_UNIT);
    grid->addWidget(m_colsUnit, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("サムネイルの画像サイズ："), layoutBox), 2, 0);
    m_size = EditableCombo(layoutBox,
        {QStringLiteral("64"), QStringLiteral("96"), QStringLiteral("128"), QStringLiteral("160"),
            QStringLiteral("200")},
        IDC_INDEX_SIZE);
    grid->addWidget(m_size, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("ピクセル"), layoutBox), 2, 2);
    grid->setColumnStretch(3, 1);
    left->addWidget(layoutBox);
    left->addStretch(1);

    m_picture = new QLabel(this);
    // The fixed size keeps the page from shifting when another layout's picture is loaded.
    m_picture->setFixedSize(204, 213);
    m_picture->setFrameShape(QFrame::Panel);
    m_picture->setFrameShadow(QFrame::Sunken);
    CDialogBase::SetDlgCtrlID(m_picture, IDC_LAYOUT_PICTURE);
    outer->addWidget(m_picture, 0, Qt::AlignTop);
}

// Rows, columns and size travel as the text in the edit fields, with no check that they are
// numbers or lie in the listed range.
void CDlgMakeHTMLPage1::UpdateData(bool save)
{
    if (save) {
        m_strTitle = m_title->text();
        // Stays -1 when no button is checked, which ApplyLayout takes as no layout.
        m_nLayout = -1;
        for (int i = 0; i < 4; ++i)
            if (m_layouts[i]->isChecked())
                m_nLayout = i;
        m_strRows = m_rows->currentText();
        m_strCols = m_cols->currentText();
        m_strIndexImageSize = m_size->currentText();
        return;
    }
    m_title->setText(m_strTitle);
    // In an exclusive group setChecked(false) does not clear the checked button; setting the
    // matching one clears the others. With m_nLayout at -1 a fresh page shows no choice.
    for (int i = 0; i < 4; ++i)
        m_layouts[i]->setChecked(i == m_nLayout);
    m_rows->setEditText(m_strRows);
    m_cols->setEditText(m_strCols);
    m_size->setEditText(m_strIndexImageSize);
}

void CDlgMakeHTMLPage1::OnInitDialog()
{
    UpdateData(false);
    ApplyLayout();
}

void CDlgMakeHTMLPage1::OnLayoutChanged()
{
    UpdateData(true);
    ApplyLayout();
}

void CDlgMakeHTMLPage1::ApplyLayout()
{
    // Columns mean something only in the index table; the album layouts have one
    // entry a row.
    const bool table = m_nLayout == 0;
    m_colsLabel->setEnabled(table);
    m_cols->setEnabled(table);
    m_colsUnit->setEnabled(table);
    // Outside 0 to 3 the picture is left as it was, since there is no bitmap for such a number.
    if (m_nLayout >= 0 && m_nLayout <= 3)
        m_picture->setPixmap(QPixmap(GalleryLayoutBitmapPath(m_nLayout)));
}

void CDlgMakeHTMLPage1::OnSetActive()
{
    UpdateData(true);
    m_sheet->SetWizardButtons(PSWIZB_NEXT);
}

void CDlgMakeHTMLPage1::OnWizardNext()
{
    UpdateData(true);
}
