/*
 * Builds a Qt file dialog from common-dialog style arguments and puts a test of the selection
 * between the user's OK and the closing of the dialog. OnOK first copies the selection into a
 * folder and a list of names, then calls the virtual OnFileNameOK, which works from that copy. The
 * byte offset doubles as the verdict on size: it stays 0 for an empty or oversized selection, and
 * the test refuses 0. The import dialog runs the base test before its own count limit.
 */
#include "pipeline/dialogs/dlgimportfile.h"

#include "platform/text/cp932.h"
#include "platform/ui/filedialogcolumns.h"
#include "platform/ui/messagebox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// "画像|*.jpg;*.png|動画|*.mpg||" becomes the name filters "画像 (*.jpg *.png)" ...
QStringList NameFiltersFrom(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Parts are read in pairs, and the empty pair made by the closing "||" ends the list.
    // "A|*.x;*.y||" splits into "A", "*.x;*.y", "", "" and gives the single filter "A (*.x *.y)".
    // A last name without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            break;
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << p.trimmed();
        result << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return result;
}

qsizetype Bytes(const QString& text)
{
    return cp932::byteLength(text);
}

} // namespace

CDlgMultiFileOpen::CDlgMultiFileOpen(bool openFileDialog, const QString& defaultExt, const QString& fileName,
    unsigned flags, const QString& filter, QWidget* owner)
    : CDialogT<QFileDialog>(owner)
{
    // Our own dialog, so that the test of the names runs before it closes.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(openFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // The order matters: saving ignores the two flags below, and multiple selection wins over
    // OFN_FILEMUSTEXIST when both are set.
    if (!openFileDialog)
        setFileMode(QFileDialog::AnyFile);
    else if (flags & OFN_ALLOWMULTISELECT)
        setFileMode(QFileDialog::ExistingFiles);
    else if (flags & OFN_FILEMUSTEXIST)
        setFileMode(QFileDialog::ExistingFile);
    else
        setFileMode(QFileDialog::AnyFile);
    setOption(QFileDialog::ReadOnly, (flags & OFN_READONLY) != 0);
    setOption(QFileDialog::DontResolveSymlinks, (flags & OFN_NODEREFERENCELINKS) != 0);
    // The sense is inverted: without OFN_OVERWRITEPROMPT the dialog does not ask before an
    // existing file is chosen for saving.
    setOption(QFileDialog::DontConfirmOverwrite, (flags & OFN_OVERWRITEPROMPT) == 0);
    if (!defaultExt.isEmpty())
        setDefaultSuffix(defaultExt);
    const QStringList filters = NameFiltersFrom(filter);
    if (!filters.isEmpty())
        setNameFilters(filters);
    if (!fileName.isEmpty())
        selectFile(fileName);
    FitFileDialogColumns(*this);
}

CDlgMultiFileOpen::~CDlgMultiFileOpen() = default;

void CDlgMultiFileOpen::takeSelection()
{
    m_selectionFolder.clear();
    m_selectionNames.clear();
    m_fileOffset = 0;
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return;
    const QFileInfo first(files.first());
    // The first file's folder stands for the whole selection; the other paths give just their
    // names.
    m_selectionFolder = first.path();
    for (const QString& path : files)
        m_selectionNames << QFileInfo(path).fileName();

    // The first name starts after the folder and its separator.
    const QString folderWithSeparator = m_selectionFolder.endsWith(QLatin1Char('/'))
        ? m_selectionFolder
        : m_selectionFolder + QLatin1Char('/');
    qsizetype total = 0;
    if (m_selectionNames.size() == 1) {
        // A single file is counted as one joined path with two zero bytes: "/a" and "b.jpg" take 3
        // + 5 + 2 = 10. Two names "b.jpg" and "c.jpg" in "/a" take 3 + 6 + 6 + 1 = 16.
        total = Bytes(folderWithSeparator) + Bytes(m_selectionNames.first()) + 2;
    } else {
        total = Bytes(m_selectionFolder) + 1;
        for (const QString& name : std::as_const(m_selectionNames))
            total += Bytes(name) + 1;
        total += 1;
    }
    // A selection larger than the room cannot be handed over at all.
    if (total <= kFileNameBufferBytes)
        m_fileOffset = int(Bytes(folderWithSeparator));
}

int CDlgMultiFileOpen::OnFileNameOK()
{
    // An offset that fits is at least 1, for the root's "/", so 0 can stand for refusal. A folder
    // that is not absolute is refused too.
    bool fits = m_fileOffset != 0 && m_selectionFolder.startsWith(QLatin1Char('/'));
    const QString folderWithSeparator = m_selectionFolder.endsWith(QLatin1Char('/'))
        ? m_selectionFolder
        : m_selectionFolder + QLatin1Char('/');
    for (const QString& name : std::as_const(m_selectionNames)) {
        if (!fits)
            break;
        // The encoded size leaves out the terminating zero, hence the strict comparison: 4095
        // bytes pass, 4096 do not.
        fits = QFile::encodeName(folderWithSeparator + name).size() < kMaxPathBytes;
    }
    if (fits)
        return 0;
    ShowMessage(QStringLiteral("ファイル名が長すぎるか、または複数選択されたファイル数が多すぎます。"),
        QString(), MB_OK);
    return 1;
}

void CDlgMultiFileOpen::OnOK()
{
    // Must come before OnFileNameOK, which would otherwise judge the selection of an earlier OK.
    takeSelection();
    // Nothing named yet, or a folder named to be entered: the dialog does its own
    // work.
    const QStringList files = selectedFiles();
    const bool enteringFolder = files.size() == 1 && QFileInfo(files.first()).isDir();
    if (!m_selectionNames.isEmpty() && !enteringFolder && OnFileNameOK() != 0)
        return;
    CDialogT<QFileDialog>::OnOK();
}

CDlgImport::~CDlgImport() = default;

int CDlgImport::OnFileNameOK()
{
    if (CDlgMultiFileOpen::OnFileNameOK() != 0)
        return 1;
    const qsizetype count = SelectionNames().size();
    // A count equal to the limit passes. With the member left at 0, every selection that reaches
    // this point is refused.
    if (count > m_nMaxImportFiles) {
        ShowMessage(QStringLiteral("インポートできるファイル数を超えています。\nこのフォルダにインポートでき"
                                   "るファイル数は %1件です。")
                        .arg(m_nMaxImportFiles),
            QStringLiteral("インポート"), MB_OK);
        return 1;
    }
    return 0;
}
