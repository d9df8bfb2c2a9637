/*
 * Offers the saved layouts of two folders by name and hands back the path of the chosen one. The
 * folders are read once at opening, into one list for each kind; m_nMode says which list the combo
 * box shows and in which folder PathOf looks. The two must change together, which SwitchMode sees
 * to. A deletion updates the file, the combo box and the list of the kind, because the folders are
 * not read again.
 */
#include "print/dialogs/dlglayoutload.h"

#include "platform/ui/messagebox.h"
#include "store/files/csvfile.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kPhotosButton = 1204;
constexpr int kLayoutButton = 1205;
constexpr int kComboId = 1195;
constexpr int kDeleteButton = 1196;
const QString kSubFolder = QStringLiteral("PictureLayout");

// Reads just the first field of the file. Either heading is accepted in both folders, and a file
// that cannot be opened or read counts as no layout.
bool Qualifies(const QString& path)
{
    CCsvFile file;
    if (!file.Open(path, CCsvFile::modeRead))
        return false;
    QString field;
    bool more = true, endOfRecord = false;
    if (!file.ReadField(field, more, endOfRecord, ',', 20))
        return false;
    return field == QStringLiteral("行数") || field == QLatin1String("DBPath");
}

} // namespace

QStringList ListLayoutFiles(const QString& folder)
{
    QStringList names;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& e : entries) {
        const QString name = e.fileName();
        // Cut at the last dot, so "a.b.csv" is listed as "a.b". PathOf puts ".csv" back, which
        // finds the file again because the extension had to match exactly.
        const qsizetype dot = name.lastIndexOf(u'.');
        // The extension is compared exactly: "CSV" is another file on this system.
        if (dot < 0 || name.mid(dot + 1) != QLatin1String("csv"))
            continue;
        if (Qualifies(e.filePath()))
            names << name.left(dot);
    }
    return names;
}

CDlgLayoutLoad::CDlgLayoutLoad(const QString& folder, QWidget* owner)
    : CDialogBase(owner)
    , m_folder(folder)
{
    setWindowTitle(QStringLiteral("レイアウト読込"));
    auto* photos = new QRadioButton(QStringLiteral("写真、レイアウト読込"), this);
    SetDlgCtrlID(photos, kPhotosButton);
    auto* layoutOnly = new QRadioButton(QStringLiteral("レイアウト読込"), this);
    SetDlgCtrlID(layoutOnly, kLayoutButton);
    m_modes = new QButtonGroup(this);
    // The button ids are the values of m_nMode, and OnInitDialog and SwitchMode fetch the buttons
    // by them.
    m_modes->addButton(photos, 0);
    m_modes->addButton(layoutOnly, 1);
    m_combo = new QComboBox(this);
    SetDlgCtrlID(m_combo, kComboId);
    m_combo->setMinimumWidth(220);
    QPushButton* remove = MakeButton(QStringLiteral("ファイル削除"), kDeleteButton);
    auto* name = new QHBoxLayout;
    name->addWidget(new QLabel(QStringLiteral("ファイル名"), this));
    name->addWidget(m_combo, 1);
    name->addWidget(remove);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(photos);
    layout->addWidget(layoutOnly);
    layout->addLayout(name);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ")));
    connect(photos, &QRadioButton::clicked, this, [this] { OnPhotosAndLayout(); });
    connect(layoutOnly, &QRadioButton::clicked, this, [this] { OnLayoutOnly(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDeleteFile(); });
}

// For the name "layout1" and the folder "print", mode 1 gives "print/layout1.csv" and mode 0
// "print/PictureLayout/layout1.csv". The name must come from the list of the current mode.
QString CDlgLayoutLoad::PathOf(const QString& name) const
{
    return m_nMode == 1 ? m_folder + u'/' + name + QStringLiteral(".csv")
                        : m_folder + u'/' + kSubFolder + u'/' + name + QStringLiteral(".csv");
}

// Sorts a copy, so the list passed in keeps its order. Names are compared character by character
// without regard to case: "layout10" stands before "layout2".
void CDlgLayoutLoad::Fill(const QStringList& names)
{
    QStringList sorted = names;
    sorted.sort(Qt::CaseInsensitive);
    m_combo->clear();
    m_combo->addItems(sorted);
    if (m_combo->count() > 0)
        m_combo->setCurrentIndex(0);
}

bool CDlgLayoutLoad::OnInitDialog()
{
    m_layoutOnly = ListLayoutFiles(m_folder);
    m_photosAndLayout = ListLayoutFiles(m_folder + u'/' + kSubFolder);
    if (m_layoutOnly.isEmpty() && m_photosAndLayout.isEmpty()) {
        // Ended before it is shown, with a result of its own, so that the caller can tell "nothing
        // to load" from a cancel.
        EndDialog(kLayoutLoadNothing);
        return false;
    }
    QAbstractButton* photos = m_modes->button(0);
    QAbstractButton* layoutOnly = m_modes->button(1);
    // Photos with layout come first when there are any. A kind without files has its button
    // disabled, so the dialog opens with at least one name to choose.
    if (!m_photosAndLayout.isEmpty()) {
        m_nMode = 0;
        photos->setChecked(true);
        layoutOnly->setEnabled(!m_layoutOnly.isEmpty());
        Fill(m_photosAndLayout);
    } else {
        m_nMode = 1;
        layoutOnly->setChecked(true);
        photos->setEnabled(false);
        Fill(m_layoutOnly);
    }
    return true;
}

void CDlgLayoutLoad::SwitchMode(int mode)
{
    // A radio button reports a click even when it is already checked; returning here keeps the
    // name the user has selected.
    if (mode == m_nMode)
        return;
    m_nMode = mode;
    // Needed when the method is reached without a click. setChecked does not emit clicked, so this
    // does not call back into SwitchMode.
    m_modes->button(mode)->setChecked(true);
    Fill(mode == 0 ? m_photosAndLayout : m_layoutOnly);
}

void CDlgLayoutLoad::OnPhotosAndLayout()
{
    SwitchMode(0);
}

void CDlgLayoutLoad::OnLayoutOnly()
{
    SwitchMode(1);
}

void CDlgLayoutLoad::OnDeleteFile()
{
    if (m_combo->count() == 0)
        return;
    // Taken before the entry is removed, since currentText changes with the removal while the name
    // is still needed for the list.
    const QString name = m_combo->currentText();
    if (ShowMessage(
            QStringLiteral("”") + name + QStringLiteral("”レイアウトを削除します。\nよろしいですか？"),
            QStringLiteral("レイアウト削除"), MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    const QString path = PathOf(name);
    const QString cannot = QStringLiteral("選択したレイアウトを削除することができません。");
    QFile file(path);
    // A file that is already gone counts as deleted: its entry is removed below without a message.
    if (file.exists()) {
        // A write-protected file is made writable first, as a deletion by the
        // user means it.
        if (!(file.permissions() & QFileDevice::WriteOwner)
            && !file.setPermissions(file.permissions() | QFileDevice::WriteOwner)) {
            ShowMessage(cannot);
            return;
        }
        if (!file.remove()) {
            ShowMessage(cannot);
            return;
        }
    }
    // Removed from the list of the kind as well, or the name would return on the next change of
    // mode.
    m_combo->removeItem(m_combo->currentIndex());
    (m_nMode == 0 ? m_photosAndLayout : m_layoutOnly).removeOne(name);
    // Only when both kinds are empty does the dialog end. With just the shown kind empty it stays
    // open, so the user can switch to the other one.
    if (m_photosAndLayout.isEmpty() && m_layoutOnly.isEmpty()) {
        ShowMessage(QStringLiteral(
            "レイアウト読込を行うことができるレイアウトがありません。\nレイアウト読込処理を終了します。"));
        EndDialog(IDCANCEL);
        return;
    }
    if (m_combo->count() > 0)
        m_combo->setCurrentIndex(0);
}

void CDlgLayoutLoad::OnOK()
{
    // With every file of the shown kind deleted there is nothing to choose.
    if (m_combo->count() == 0)
        return;
    m_strPath = PathOf(m_combo->currentText());
    CDialogBase::OnOK();
}
