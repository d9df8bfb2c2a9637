/*
 * Asks whether an album for CD/DVD becomes an image file or stays as staged files, and hands the
 * choice back in m_nMode and m_strImagePath. The caller's values in these two fields are shown by
 * OnInitDialog and overwritten by OnOK. In between, the widgets hold the state, and UpdateControls
 * derives from them what is enabled. The dialog writes no image itself; it only checks that the
 * chosen path is usable.
 */
#include "platform/archive/dlgmakedisc.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString kCaption = QStringLiteral("リムーバブルアルバムCD/DVD作成");
}

CDlgMakeDisc::CDlgMakeDisc(QWidget* owner)
    : CDialogBase(owner)
{
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("CD/DVDに書き込むデータの作成方法を選んでください。"), this));

    m_modes = new QButtonGroup(this);
    auto* image = new QRadioButton(QStringLiteral("ISOイメージファイルを作成する(&I)"), this);
    SetDlgCtrlID(image, IDC_IMAGE);
    m_modes->addButton(image, ImageFile);
    layout->addWidget(image);

    auto* row = new QHBoxLayout;
    row->addSpacing(20);
    row->addWidget(new QLabel(QStringLiteral("イメージファイル："), this));
    m_path = new QLineEdit(this);
    m_path->setMinimumWidth(300);
    SetDlgCtrlID(m_path, IDC_IMAGE_PATH);
    row->addWidget(m_path, 1);
    m_browse = MakeButton(QStringLiteral("参照..."), IDC_BROWSE);
    row->addWidget(m_browse);
    layout->addLayout(row);

    auto* folder = new QRadioButton(
        QStringLiteral("ファイルのまま残し、CD/DVDライティングソフトで書き込む(&F)"), this);
    SetDlgCtrlID(folder, IDC_FOLDER);
    m_modes->addButton(folder, StagedFiles);
    layout->addWidget(folder);

    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ")));
    // Looked up only after the button row above has been made.
    m_ok = GetDlgItem<QPushButton>(IDOK);

    connect(m_modes, &QButtonGroup::idClicked, this, [this] { UpdateControls(); });
    connect(m_path, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

bool CDlgMakeDisc::OnInitDialog()
{
    // A mode other than StagedFiles selects ImageFile, so one radio button starts out checked.
    if (QAbstractButton* b = m_modes->button(m_nMode == StagedFiles ? StagedFiles : ImageFile))
        b->setChecked(true);
    m_path->setText(m_strImagePath);
    // Needed here because setChecked does not emit idClicked, and setText emits no textChanged
    // when the text stays the same, as with an empty path.
    UpdateControls();
    return true;
}

void CDlgMakeDisc::UpdateControls()
{
    const bool image = m_modes->checkedId() == ImageFile;
    m_path->setEnabled(image);
    m_browse->setEnabled(image);
    // Staged files need no path. For an image, a path of blanks alone trims to empty and keeps OK
    // disabled.
    if (m_ok)
        m_ok->setEnabled(!image || !m_path->text().trimmed().isEmpty());
}

void CDlgMakeDisc::OnBrowse()
{
    CDialogT<QFileDialog> save(this);
    save.setWindowTitle(QStringLiteral("イメージファイルの保存先"));
    save.setAcceptMode(QFileDialog::AcceptSave);
    // OnOK asks about overwriting, which also covers a typed path, so the user is not asked twice.
    save.setOption(QFileDialog::DontConfirmOverwrite, true);
    save.setDefaultSuffix(QStringLiteral("iso"));
    save.setNameFilter(QStringLiteral("ISOイメージファイル (*.iso)"));
    const QFileInfo present(m_path->text().trimmed());
    if (!m_path->text().trimmed().isEmpty()) {
        save.setDirectory(present.absolutePath());
        save.selectFile(present.fileName());
    }
    if (save.DoModal() == IDOK && !save.selectedFiles().isEmpty())
        m_path->setText(save.selectedFiles().first());
}

void CDlgMakeDisc::OnOK()
{
    // Both fields are stored before the checks, so they hold the new values even when a check
    // below keeps the dialog open.
    m_nMode = m_modes->checkedId() == StagedFiles ? StagedFiles : ImageFile;
    m_strImagePath = m_path->text().trimmed();
    if (m_nMode == ImageFile) {
        const QFileInfo file(m_strImagePath);
        if (m_strImagePath.isEmpty() || !file.absoluteDir().exists()) {
            ShowMessage(QStringLiteral("イメージファイルの保存先のフォルダが見つかりません。"), kCaption,
                MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        // Tested before exists(), which is also true for a folder and would offer to overwrite it.
        if (file.isDir()) {
            ShowMessage(QStringLiteral("同じ名前のフォルダがあるため、イメージファイルを作成できません。"),
                kCaption, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if (file.exists()
            && ShowMessage(QStringLiteral("%1 は既に存在します。\n上書きしますか？").arg(m_strImagePath),
                   kCaption, MB_YESNO | MB_ICONQUESTION)
                != IDYES)
            return;
    }
    EndDialog(IDOK);
}
