/*
 * Collects where a search looks, keeping the album, folder and colour in members as the user picks
 * them and reading the check boxes and file kind only in OnOK. OnInitDialog fills the combo and
 * the two lists m_albumKinds and m_albumNos in step, so one combo index is the key to all three. A
 * change of album drops the chosen folder and has the sheet decide again whether its second button
 * may be used. The folder picker and colour dialog are called through static function pointers.
 */
#include "search/sheet/dlgsearchfile.h"

#include "albumtree/dialogs/dlgfoldercolor.h"
#include "albumtree/dialogs/dlgselectfolder.h"
#include "search/sheet/dlgsearchpropertysheet.h"
#include "shell/controls/iconstatic.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The album must be in the dialog before DoModal. The answer is taken from m_strResult alone, not
// from DoModal's return value.
QString PickFolder(QWidget* owner, int albumKind, int albumNo)
{
    CDlgSelectFolder dlg(owner);
    dlg.m_nDesktopKind = albumKind;
    dlg.m_nDesktopNo = albumNo;
    dlg.DoModal();
    return dlg.m_strResult;
}

// The dialog's return value is the colour number itself; OnPickColor sorts out the values that are
// no colour.
int PickColor(QWidget* owner)
{
    CDlgFolderColor dlg(owner);
    return dlg.DoModal();
}

} // namespace

QString (*CDlgSearchFile::s_pickFolder)(QWidget*, int, int) = PickFolder;
int (*CDlgSearchFile::s_pickColor)(QWidget*) = PickColor;

CDlgSearchFile::CDlgSearchFile(CDlgSearchPropertySheet* sheet, bool withFileKind, QWidget* parent)
    : CKankyoPage(10330, QStringLiteral("ファイル"), parent)
    , m_sheet(sheet)
{
    auto* layout = new QVBoxLayout(this);
    auto* albumRow = new QHBoxLayout;
    albumRow->addWidget(new QLabel(QStringLiteral("アルバム："), this));
    m_albums = new QComboBox(this);
    m_albums->setMinimumWidth(240);
    SetDlgCtrlID(m_albums, 10333);
    albumRow->addWidget(m_albums, 1);
    layout->addLayout(albumRow);

    auto* folderRow = new QHBoxLayout;
    m_pickFolder = new QPushButton(QStringLiteral("フォルダ指定："), this);
    SetDlgCtrlID(m_pickFolder, 10332);
    m_folder = new QLabel(this);
    m_folder->setFrameShape(QFrame::StyledPanel);
    m_folder->setMinimumWidth(220);
    SetDlgCtrlID(m_folder, 10341);
    folderRow->addWidget(m_pickFolder);
    folderRow->addWidget(m_folder, 1);
    layout->addLayout(folderRow);
    m_subfolders = new QCheckBox(QStringLiteral("サブフォルダも検索"), this);
    SetDlgCtrlID(m_subfolders, 10334);
    layout->addWidget(m_subfolders);

    auto* colorRow = new QHBoxLayout;
    m_colorFilter = new QCheckBox(QStringLiteral("対象フォルダの色を指定"), this);
    SetDlgCtrlID(m_colorFilter, 10342);
    m_pickColor = new QPushButton(QStringLiteral("色の選択"), this);
    SetDlgCtrlID(m_pickColor, 10343);
    m_swatch = new CIconStatic(this);
    m_swatch->setFixedSize(32, 20);
    SetDlgCtrlID(m_swatch, 10344);
    colorRow->addWidget(m_colorFilter);
    colorRow->addWidget(m_pickColor);
    colorRow->addWidget(m_swatch);
    colorRow->addStretch(1);
    layout->addLayout(colorRow);

    // Without this group m_kinds stays null, which OnInitDialog and OnOK test before using it.
    if (withFileKind) {
        auto* kinds = new QGroupBox(QStringLiteral("ファイルの種類"), this);
        auto* kindLayout = new QVBoxLayout(kinds);
        m_kinds = new QButtonGroup(this);
        const QString texts[] = {QStringLiteral("登録ファイルすべて"), QStringLiteral("画像のみ"),
            QStringLiteral("動画のみ"), QStringLiteral("指定ファイルのみ")};
        // The button id in the group is what OnOK stores as the file kind, so the order of the
        // texts matters: i = 2 is control 10337 and kind 2, videos.
        for (int i = 0; i < 4; ++i) {
            auto* b = new QRadioButton(texts[i], kinds);
            SetDlgCtrlID(b, 10335 + i);
            m_kinds->addButton(b, i);
            kindLayout->addWidget(b);
        }
        // The extension condition is not offered: its controls stay hidden.
        m_kinds->button(3)->hide();
        auto* extensions = new QComboBox(kinds);
        SetDlgCtrlID(extensions, 10339);
        extensions->hide();
        auto* browse = new QPushButton(QStringLiteral("参照 ..."), kinds);
        SetDlgCtrlID(browse, 10340);
        browse->hide();
        layout->addWidget(kinds);
    }
    layout->addStretch(1);

    connect(m_albums, &QComboBox::currentIndexChanged, this, &CDlgSearchFile::OnAlbumChanged);
    connect(m_pickFolder, &QPushButton::clicked, this, &CDlgSearchFile::OnPickFolder);
    connect(m_pickColor, &QPushButton::clicked, this, &CDlgSearchFile::OnPickColor);
    connect(m_colorFilter, &QCheckBox::toggled, this, &CDlgSearchFile::UpdateColorControls);
}

void CDlgSearchFile::OnInitDialog()
{
    int currentKind = 0, currentNo = 0;
    CDlgSearchPropertySheet::CurrentAlbum(&currentKind, &currentNo);

    // Clearing and filling the combo moves its current index. With signals on, OnAlbumChanged
    // would run while the lists are only partly filled.
    m_albums->blockSignals(true);
    m_albums->clear();
    m_albumKinds.clear();
    m_albumNos.clear();
    // Stays 0, the first album listed, when the current album is not found below.
    int select = 0;
    for (int kind : {int(NK_LOCAL_ALBUM), int(NK_NETWORK_ALBUM), int(NK_REMOVABLE_ALBUM)}) {
        const int count = g_DesktopManager.GetDesktopCount(kind);
        // Album numbers count from 1. A number without an entry is skipped, so the combo position
        // can differ from the number: if local album 2 has no entry, album 3 sits at index 1,
        // which is why the lists are needed.
        for (int n = 1; n <= count; ++n) {
            const DesktopEntry* e = g_DesktopManager.GetDesktopEntry(kind, n);
            if (!e)
                continue;
            if (kind == currentKind && n == currentNo)
                select = int(m_albumKinds.size());
            m_albums->addItem(e->Volume);
            m_albumKinds << kind;
            m_albumNos << n;
        }
    }
    m_albums->blockSignals(false);
    // The first item added already made index 0 current, so setCurrentIndex(0) sends no signal and
    // the members have to be set here. With no album at all they keep kind 0 and index -1.
    if (!m_albumKinds.isEmpty()) {
        m_albums->setCurrentIndex(select);
        m_nAlbumIndex = select;
        m_nAlbumKind = m_albumKinds[select];
        m_nAlbumNo = m_albumNos[select];
    }
    m_subfolders->setChecked(true);
    if (m_kinds)
        m_kinds->button(0)->setChecked(true);
    m_swatch->LoadFolderColorImages();
    m_swatch->m_nIndex = m_nColor;
    m_colorFilter->setChecked(false);
    // Switching off a box that is already off sends no toggled signal, so the colour controls are
    // brought into line by hand.
    UpdateColorControls();
    m_bShown = true;
}

void CDlgSearchFile::OnAlbumChanged(int index)
{
    // Index -1 means no selection. Choosing the same album again is ignored too, so that the
    // folder picked in it is kept.
    if (index < 0 || index >= m_albumKinds.size() || index == m_nAlbumIndex)
        return;
    m_nAlbumIndex = index;
    m_nAlbumKind = m_albumKinds[index];
    m_nAlbumNo = m_albumNos[index];
    // The folder was picked within the former album and means nothing in the new one.
    m_strFolder.clear();
    m_folder->clear();
    if (m_sheet)
        m_sheet->EnableSearchAgain(m_nAlbumKind, m_nAlbumNo);
}

void CDlgSearchFile::OnPickFolder()
{
    // The result replaces the former folder even when it is empty, which stands for the album
    // itself.
    m_strFolder = s_pickFolder(window(), m_nAlbumKind, m_nAlbumNo);
    m_folder->setText(m_strFolder);
}

void CDlgSearchFile::OnPickColor()
{
    const int color = s_pickColor(window());
    // Only 0 to 8 are colours; with anything else the former colour and swatch stay.
    if (color < 0 || color > 8)
        return;
    m_nColor = color;
    m_swatch->m_nIndex = color;
    m_swatch->update();
}

void CDlgSearchFile::UpdateColorControls()
{
    const bool on = m_colorFilter->isChecked();
    m_pickColor->setEnabled(on);
    m_swatch->setEnabled(on);
}

void CDlgSearchFile::OnOK()
{
    m_bSubfolders = m_subfolders->isChecked();
    m_bColorFilter = m_colorFilter->isChecked();
    // checkedId is -1 when no button is checked; qMax turns that into 0, all registered files, the
    // value also used without the group.
    m_nFileKind = m_kinds ? qMax(0, m_kinds->checkedId()) : 0;
}
