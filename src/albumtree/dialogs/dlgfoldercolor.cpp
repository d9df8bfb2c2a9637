/*
 * Lays out nine buttons in a three by three grid and ends the dialog with the clicked button's
 * index. The constructor creates the buttons and connects their clicks; OnInitDialog later gives
 * them their icons, filled from the same SwatchColor table that callers can ask.
 */
#include "albumtree/dialogs/dlgfoldercolor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kFirstButtonId = 1060;
constexpr QSize kSwatchSize(128, 48);

} // namespace

QColor CDlgFolderColor::SwatchColor(int index)
{
    static const QColor swatches[9] = {QColor(255, 255, 0), QColor(178, 178, 178), QColor(153, 255, 255),
        QColor(102, 153, 153), QColor(102, 255, 102), QColor(234, 234, 234), QColor(255, 102, 255),
        QColor(255, 153, 153), QColor(153, 153, 255)};
    // An index outside 0 to 8, such as the -1 of a cancelled dialog, gives an invalid QColor
    // instead of a read past the table.
    return index >= 0 && index < 9 ? swatches[index] : QColor();
}

CDlgFolderColor::CDlgFolderColor(QWidget* owner)
    : CDialogBase(owner)
{
    setWindowTitle(QStringLiteral("色の変更"));
    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    for (int i = 0; i < 9; ++i) {
        auto* button = new QPushButton(this);
        SetDlgCtrlID(button, kFirstButtonId + i);
        button->setAutoDefault(false);
        button->setIconSize(kSwatchSize);
        button->setFixedSize(kSwatchSize + QSize(10, 10));
        // The index is captured by value, so each button keeps its own number after the loop.
        connect(button, &QPushButton::clicked, this, [this, i] { EndDialog(i); });
        // Index 5 lands in row 1, column 2.
        grid->addWidget(button, i / 3, i % 3);
        m_buttons[size_t(i)] = button;
    }
    auto* cancel = MakeButton(QStringLiteral("ｷｬﾝｾﾙ"), IDCANCEL);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool CDlgFolderColor::OnInitDialog()
{
    for (int i = 0; i < 9; ++i) {
        QPixmap swatch(kSwatchSize);
        swatch.fill(SwatchColor(i));
        m_buttons[size_t(i)]->setIcon(QIcon(swatch));
    }
    return true;
}
