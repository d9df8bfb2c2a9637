/*
 * Keeps two path fields and the OK button in step: a changed text, typed or set by a browse
 * handler, reaches UpdateOk through textChanged. OnInitDialog fills the fields, and OnOK copies
 * them back into the public members, from which the caller reads the choice. Whether the backup
 * file exists is tested only at OK.
 */
#include "albumtree/dialogs/dlgrestore.h"

#include "store/system/userfolders.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("復元");

// Strips every trailing slash, so "/home/a//" becomes "/home/a". The size test keeps the root "/"
// whole and ends the loop at once for an empty path.
QString withoutSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

CDlgRestore::CDlgRestore(QWidget* owner)
    : CDialogBase(owner)
{
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("復元先のフォルダ："), this), 0, 0);
    m_target = new QLineEdit(this);
    m_target->setMinimumWidth(380);
    SetDlgCtrlID(m_target, IDC_TARGET);
    grid->addWidget(m_target, 0, 1);
    grid->addWidget(MakeButton(QStringLiteral("参照..."), IDC_BROWSE_TARGET), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("復元するバックアップ："), this), 1, 0);
    m_file = new QLineEdit(this);
    SetDlgCtrlID(m_file, IDC_BACKUP_FILE);
    grid->addWidget(m_file, 1, 1);
    grid->addWidget(MakeButton(QStringLiteral("参照..."), IDC_BROWSE_FILE), 1, 2);
    layout->addLayout(grid);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ")));
    // The button is looked up by its id, so this must follow MakeOkCancelButtons, and it must
    // precede the first text change because UpdateOk uses m_ok.
    m_ok = GetDlgItem<QPushButton>(IDOK);

    connect(m_target, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(m_file, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(GetDlgItem<QPushButton>(IDC_BROWSE_TARGET), &QPushButton::clicked, this,
        [this] { OnBrowseTarget(); });
    connect(
        GetDlgItem<QPushButton>(IDC_BROWSE_FILE), &QPushButton::clicked, this, [this] { OnBrowseFile(); });
}

bool CDlgRestore::OnInitDialog()
{
    // The target starts at the documents folder whatever the caller put in m_strTarget, while a
    // preset m_strBackupFile is shown as given.
    m_strTarget = withoutSlash(g_MyDocumentsDir);
    m_target->setText(m_strTarget);
    m_file->setText(m_strBackupFile);
    // textChanged is not emitted when setText leaves the text as it was, so two empty fields would
    // otherwise leave the button's state unset.
    UpdateOk();
    return true;
}

void CDlgRestore::UpdateOk()
{
    const QString target = m_target->text();
    // A network path has no counterpart of a drive to restore onto.
    m_ok->setEnabled(
        !target.isEmpty() && !target.startsWith(QStringLiteral("//")) && !m_file->text().isEmpty());
}

void CDlgRestore::OnBrowseTarget()
{
    CDialogT<QFileDialog> browse(this);
    browse.setWindowTitle(QStringLiteral("復元先のフォルダを選択してください。"));
    browse.setFileMode(QFileDialog::Directory);
    browse.setOption(QFileDialog::ShowDirsOnly, true);
    if (!m_target->text().isEmpty())
        browse.setDirectory(m_target->text());
    // The emptiness test protects first(), which must not be called on an empty list.
    if (browse.DoModal() == IDOK && !browse.selectedFiles().isEmpty())
        m_target->setText(withoutSlash(browse.selectedFiles().first()));
    UpdateOk();
}

void CDlgRestore::OnBrowseFile()
{
    CDialogT<QFileDialog> browse(this);
    browse.setWindowTitle(QStringLiteral("復元するバックアップファイルの選択"));
    browse.setFileMode(QFileDialog::ExistingFile);
    browse.setNameFilter(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ (*.odb)"));
    browse.setOption(QFileDialog::ReadOnly, false);
    browse.setDirectory(g_MyDocumentsDir.isEmpty() ? QStringLiteral("/") : g_MyDocumentsDir);
    if (browse.DoModal() == IDOK && !browse.selectedFiles().isEmpty())
        m_file->setText(browse.selectedFiles().first());
    UpdateOk();
}

void CDlgRestore::OnOK()
{
    // Both members are overwritten before the file test, so they can hold new texts even if the
    // user then cancels; a caller must go by the dialog's result.
    m_strTarget = withoutSlash(m_target->text());
    m_strBackupFile = m_file->text();
    // isFile() follows links, so a link to a regular file passes and a folder does not. On refusal
    // the dialog stays open with its texts for correction.
    if (!QFileInfo(m_strBackupFile).isFile()) {
        ShowMessage(QStringLiteral("バックアップファイルは存在しません。"), kCaption, MB_OK);
        return;
    }
    EndDialog(IDOK);
}
