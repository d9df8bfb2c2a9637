/*
 * Lets the user choose which Exif fields are shown and in what order. Edits go to m_work, a copy
 * of m_order made in OnInitDialog and written back only in OnOK. Each button handler changes
 * m_work and then calls Refill, which rebuilds both lists from it, so the list widgets never hold
 * state of their own beyond the selected row.
 */
#include "shell/preferences/dlgkankyoexif.h"

#include "shell/preferences/kankyorules.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

CDlgKankyoExif::CDlgKankyoExif(QWidget* parent)
    : CKankyoPage(10593, QStringLiteral("Exif"), parent)
{
    m_hidden = new QListWidget(this);
    SetDlgCtrlID(m_hidden, 4003);
    m_shown = new QListWidget(this);
    SetDlgCtrlID(m_shown, 1109);
    auto button = [this](int id, const QString& text) {
        auto* b = new QPushButton(text, this);
        SetDlgCtrlID(b, id);
        return b;
    };
    m_addAll = button(4004, QStringLiteral("全て追加 >>"));
    m_add = button(5005, QStringLiteral("追加 >"));
    m_remove = button(4006, QStringLiteral("< 削除"));
    m_removeAll = button(4007, QStringLiteral("<< 全て削除"));
    m_up = button(1247, QStringLiteral("▲"));
    m_down = button(1248, QStringLiteral("▼"));

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton* b : {m_addAll, m_add, m_remove, m_removeAll})
        middle->addWidget(b);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addStretch();
    right->addWidget(m_up);
    right->addWidget(m_down);
    right->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("追加項目"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("表示項目"), this), 0, 2);
    grid->addWidget(m_hidden, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_shown, 1, 2);
    grid->addLayout(right, 1, 3);

    connect(m_addAll, &QPushButton::clicked, this, &CDlgKankyoExif::OnAddAll);
    connect(m_add, &QPushButton::clicked, this, &CDlgKankyoExif::OnAdd);
    connect(m_remove, &QPushButton::clicked, this, &CDlgKankyoExif::OnRemove);
    connect(m_removeAll, &QPushButton::clicked, this, &CDlgKankyoExif::OnRemoveAll);
    connect(m_up, &QPushButton::clicked, this, &CDlgKankyoExif::OnUp);
    connect(m_down, &QPushButton::clicked, this, &CDlgKankyoExif::OnDown);
    // Moving the selection changes which of the up and down buttons make sense, so they are worked
    // out again each time.
    connect(m_shown, &QListWidget::currentRowChanged, this, [this] { SetButtons(); });
}

void CDlgKankyoExif::OnInitDialog()
{
    // The entries must be field numbers from 0 to 34, since Refill uses them directly as indexes
    // into the labels.
    m_work = m_order;
    Refill(0);
}

void CDlgKankyoExif::OnOK()
{
    m_order = m_work;
}

// Gives the fields missing from m_work in rising order, whatever order m_work has: for {3, 0} the
// result starts 1, 2, 4. Rows of the left list match this order, and OnAdd depends on it.
std::vector<int> CDlgKankyoExif::Hidden() const
{
    std::vector<int> hidden;
    for (int field = 0; field < 35; ++field) {
        if (std::find(m_work.begin(), m_work.end(), field) == m_work.end())
            hidden.push_back(field);
    }
    return hidden;
}

void CDlgKankyoExif::Refill(int shownRow)
{
    const std::array<QString, 35>& labels = ExifFieldLabels();
    // Clearing and filling would otherwise emit currentRowChanged and run SetButtons on half-built
    // lists. With the signal blocked, SetButtons has to be called explicitly at the end.
    const QSignalBlocker block(m_shown);
    m_hidden->clear();
    m_shown->clear();
    for (int field : Hidden())
        m_hidden->addItem(labels[size_t(field)]);
    for (int field : m_work)
        m_shown->addItem(labels[size_t(field)]);
    // One column as wide as the widest label.
    for (QListWidget* list : {m_hidden, m_shown}) {
        int widest = 0;
        for (int i = 0; i < list->count(); ++i)
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
        list->setMinimumWidth(widest + 24);
    }
    // Selecting the first row lets the user press the add button repeatedly without picking a row
    // each time.
    if (m_hidden->count() > 0)
        m_hidden->setCurrentRow(0);
    if (m_shown->count() > 0) {
        // The count check above is needed because clamp requires its upper bound not to be below
        // the lower one, and an empty list would give -1.
        m_shown->setCurrentRow(std::clamp(shownRow, 0, m_shown->count() - 1));
        m_shown->scrollToItem(m_shown->currentItem());
    }
    SetButtons();
}

void CDlgKankyoExif::SetButtons()
{
    const bool anyHidden = m_hidden->count() > 0;
    const bool anyShown = m_shown->count() > 0;
    const int row = m_shown->currentRow();
    m_addAll->setEnabled(anyHidden);
    m_add->setEnabled(anyHidden);
    m_removeAll->setEnabled(anyShown);
    m_remove->setEnabled(anyShown);
    // With three rows, row 0 allows only down, row 2 only up and row 1 both. With no current row,
    // currentRow() is -1 and both are off.
    m_up->setEnabled(anyShown && row > 0);
    m_down->setEnabled(anyShown && row >= 0 && row < m_shown->count() - 1);
}

// Starts over with all 35 fields in numeric order, so an order the user had arranged is lost.
void CDlgKankyoExif::OnAddAll()
{
    m_work.clear();
    for (int field = 0; field < 35; ++field)
        m_work.push_back(field);
    Refill(0);
}

void CDlgKankyoExif::OnAdd()
{
    const int row = m_hidden->currentRow();
    const std::vector<int> hidden = Hidden();
    if (row < 0 || row >= int(hidden.size()))
        return;
    // The row is translated to a field number through Hidden(). With m_work {3, 0}, row 2 means
    // field 4, which goes to the end and is then selected as row 2 of the right list.
    m_work.push_back(hidden[size_t(row)]);
    Refill(int(m_work.size()) - 1);
}

void CDlgKankyoExif::OnRemove()
{
    const int row = m_shown->currentRow();
    if (row < 0 || row >= int(m_work.size()))
        return;
    // The field reappears on the left at its numeric place, not at the end, and the selection on
    // the right returns to the top.
    m_work.erase(m_work.begin() + row);
    Refill(0);
}

void CDlgKankyoExif::OnRemoveAll()
{
    m_work.clear();
    Refill(0);
}

void CDlgKankyoExif::OnUp()
{
    const int row = m_shown->currentRow();
    if (row <= 0 || row >= int(m_work.size()))
        return;
    std::swap(m_work[size_t(row)], m_work[size_t(row - 1)]);
    // The selection follows the moved field, so repeated clicks carry it further up.
    Refill(row - 1);
}

void CDlgKankyoExif::OnDown()
{
    const int row = m_shown->currentRow();
    // The last row has nothing below it to swap with. With three fields, row 1 trades places with
    // row 2 and stays selected there, while row 2 is left alone.
    if (row < 0 || row + 1 >= int(m_work.size()))
        return;
    std::swap(m_work[size_t(row)], m_work[size_t(row + 1)]);
    Refill(row + 1);
}
