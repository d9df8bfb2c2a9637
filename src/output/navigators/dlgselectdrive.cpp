/*
 * Lets the user pick one drive from a list and hands the choice back through that same list.
 * FillDriveList adds one row per drive in the given order, and OnOK turns the selected row back
 * into an index.
 */
#include "output/navigators/dlgselectdrive.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

// The list is held by reference, so the caller's list must outlive the dialog.
CDlgSelectDrive::CDlgSelectDrive(QStringList& cardDrives, QWidget* owner)
    : CDialogBase(owner)
    , m_cardDrives(cardDrives)
    , m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("ドライブ選択"));
    SetDlgCtrlID(m_list, IDC_DRIVES);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Mount points are longer than drive letters: one per row.
    m_list->setMinimumSize(300, 120);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("取り込みたいファイルがあるドライブを選択してください。"), this));
    layout->addWidget(m_list, 1);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ")));
}

bool CDlgSelectDrive::OnInitDialog()
{
    FillDriveList();
    CenterOver(GetOwner());
    return true;
}

void CDlgSelectDrive::FillDriveList()
{
    m_list->clear();
    for (const QString& drive : m_cardDrives)
        m_list->addItem(drive);
    if (m_list->count() > 0) {
        m_list->setCurrentRow(0);
        m_list->item(0)->setSelected(true);
    }
}

void CDlgSelectDrive::OnOK()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // With no row selected the dialog stays open and the list is untouched.
    if (selected.isEmpty()) {
        ShowMessage(QStringLiteral("ドライブを選択してください。"), QStringLiteral("入力ナビ"), MB_OK);
        return;
    }
    const int row = m_list->row(selected.first());
    // The caller's list is overwritten here and nowhere else, so cancelling leaves it whole. Row 1
    // of {A, B} makes it {B}.
    m_cardDrives = QStringList{m_cardDrives.value(row)};
    EndDialog(IDOK);
}
