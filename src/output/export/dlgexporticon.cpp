/*
 * Runs the icon save dialog: Qt's widget file dialog with an annotation check box added below its
 * rows. The constructor creates the box, and OnInitDialog places it and loads m_bAnnotation into
 * it. OnOK either opens a typed folder or lets OnFileNameOK check the name, and closes with IDOK
 * only when that accepts. The caller then finds the answer in m_strPath and m_bAnnotation.
 */
#include "output/export/dlgexporticon.h"

#include "output/export/exporttarget.h"
#include "platform/imaging/formattables.h"
#include "platform/ui/filedialogcolumns.h"
#include "platform/ui/messagebox.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

// Titles the refusal messages; the window itself has another title.
const QString CDlgExportIcon::kCaption = QStringLiteral("アイコンメーカー");

CDlgExportIcon::CDlgExportIcon(const QString& fileName, QWidget* owner)
    : CDialogT<QFileDialog>(owner)
{
    // Our own dialog, so that the check box sits in it and the checks of the
    // name run before it closes.
    setOption(QFileDialog::DontUseNativeDialog, true);
    // Qt's overwrite question is not needed, since OnFileNameOK refuses an existing name.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setWindowTitle(QStringLiteral("名前を付けて保存"));
    setNameFilter(QStringLiteral("ｱｲｺﾝﾌｧｲﾙ (*.ico)"));
    const QFileInfo suggested(fileName);
    if (!fileName.isEmpty()) {
        if (suggested.dir().exists())
            setDirectory(suggested.absolutePath());
        selectFile(suggested.fileName());
    }
    // An object name inside Qt's own dialog; the result may be null and is tested at each use.
    m_nameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    FitFileDialogColumns(*this);
    m_annotation = new QCheckBox(QStringLiteral("アノテーションを付ける"), this);
    SetDlgCtrlID(m_annotation, IDC_EXPORT_ICON_ANNOTATION);
}

CDlgExportIcon::~CDlgExportIcon() = default;

bool CDlgExportIcon::OnInitDialog()
{
    // The box stands one row below the file type row, at its label's left edge.
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (grid && !m_bArranged) {
        // Column 0 stays in force when the label is missing or not in the grid, where indexOf()
        // gives -1.
        int column = 0;
        if (auto* typeLabel = findChild<QLabel*>(QStringLiteral("fileTypeLabel"))) {
            int row = 0, rowSpan = 0, columnSpan = 0;
            const int index = grid->indexOf(typeLabel);
            if (index >= 0)
                grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        }
        // rowCount() is the first free row: with rows 0 to 3 in use, the box goes to row 4, two
        // columns wide.
        grid->addWidget(m_annotation, grid->rowCount(), column, 1, 2);
    }
    ExchangeControls(false);
    m_bArranged = true;
    return true;
}

// Only the check box goes both ways; m_strPath is saved from the name edit but not written back to
// it.
void CDlgExportIcon::ExchangeControls(bool save)
{
    if (save) {
        m_bAnnotation = m_annotation->isChecked() ? 1 : 0;
        m_strPath = CurrentPath();
    } else {
        m_annotation->setChecked(m_bAnnotation != 0);
    }
}

QString CDlgExportIcon::FileNameText() const
{
    return m_nameEdit ? m_nameEdit->text() : QString();
}

QString CDlgExportIcon::CurrentPath() const
{
    const QString text = FileNameText();
    // An empty name is returned as it is, so that the refusal asks for a name. A full path is not
    // joined to the shown folder.
    if (text.isEmpty() || text.startsWith(QLatin1Char('/')))
        return text;
    QString dir = directory().absolutePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + text;
}

bool CDlgExportIcon::OnFileNameOK()
{
    // Must come first, because the checks below work on the m_strPath it fills.
    ExchangeControls(true);
    const QString refusal = ExportTargetRefusal(m_strPath);
    if (!refusal.isEmpty()) {
        ShowMessage(refusal, kCaption, MB_OK);
        return false;
    }
    if (!m_annotation->isEnabled())
        m_bAnnotation = 0;
    ExchangeControls(false);
    // Only the part after the last slash is searched, so a dot in a folder's name does not count
    // as an extension: "/a.b/logo" still gets one.
    const qsizetype slash = m_strPath.lastIndexOf(QLatin1Char('/'));
    if (!m_strPath.mid(slash + 1).contains(QLatin1Char('.'))) {
        m_strPath += QLatin1Char('.') + GetFileFormatExt(91, QStringLiteral("ico"));
        if (m_nameEdit)
            m_nameEdit->setText(m_strPath.mid(slash + 1));
        // The name with its extension is checked once more: it may be taken.
        if (QFileInfo::exists(m_strPath)) {
            ShowMessage(QStringLiteral("入力されたファイル名はすでに存在します。\n入力し直して下さい。"),
                kCaption, MB_OK);
            return false;
        }
    }
    return true;
}

void CDlgExportIcon::OnOK()
{
    // A folder typed into the name opens it, as the file dialog does.
    const QString path = CurrentPath();
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
        setDirectory(path);
        if (m_nameEdit)
            m_nameEdit->clear();
        return;
    }
    // After a refusal the dialog stays open with the name still there to be corrected.
    if (!OnFileNameOK())
        return;
    EndDialog(IDOK);
}
