/*
 * Asks for a wallpaper's name and placement, then makes the wallpaper itself before closing. The
 * caller sets the position, name and source picture first; OnNameChanged keeps m_strName in step
 * with the edit and enables OK for a usable name. OnOK asks before replacing a file, passes the
 * work to MakeWallpaper and shows its message.
 */
#include "viewer/makers/dlgmakewallpaper.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "viewer/makers/wallpapermaker.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

const QString CDlgMakeWallpaper::kCaption = QStringLiteral("壁紙作成");

CDlgMakeWallpaper::CDlgMakeWallpaper(QWidget* owner)
    : CDialogBase(owner)
    , m_positions(new QButtonGroup(this))
    , m_name(new QLineEdit(this))
{
    setWindowTitle(kCaption);
    auto* group = new QGroupBox(QStringLiteral("表示位置"), this);
    auto* options = new QVBoxLayout(group);
    const struct {
        int id;
        const char* text;
    } buttons[]{{IDC_CENTER, "中央に表示"}, {IDC_TILE, "並べて表示"}, {IDC_STRETCH, "画面に合わせて表示"}};
    int position = 0;
    for (const auto& b : buttons) {
        auto* radio = new QRadioButton(QString::fromUtf8(b.text), group);
        SetDlgCtrlID(radio, b.id);
        // The buttons get the ids 0, 1 and 2 in the order of the table, which are the placement
        // values SetDesktopWallpaper takes. Reordering the table would change what a choice means.
        m_positions->addButton(radio, position++);
        options->addWidget(radio);
    }
    SetDlgCtrlID(m_name, IDC_NAME);
    m_name->setMinimumWidth(220);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("壁紙の名称："), this));
    nameRow->addWidget(m_name, 1);
    QDialogButtonBox* box = MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ"));
    m_ok = box->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(nameRow);
    layout->addWidget(box);
    connect(m_positions, &QButtonGroup::idClicked, this, [this](int id) { m_nPosition = id; });
    connect(m_name, &QLineEdit::textChanged, this, [this] { OnNameChanged(); });
}

bool CDlgMakeWallpaper::OnInitDialog()
{
    // The default position -1 matches no button, so none is checked until the user picks one.
    if (QAbstractButton* b = m_positions->button(m_nPosition))
        b->setChecked(true);
    m_name->setText(m_strName);
    // setText sends no textChanged when the text stays the same, as with an empty name; this call
    // sets the OK button's state in that case too.
    OnNameChanged();
    return true;
}

void CDlgMakeWallpaper::OnNameChanged()
{
    m_strName = m_name->text();
    if (m_ok)
        m_ok->setEnabled(IsWallpaperName(m_strName));
}

void CDlgMakeWallpaper::OnOK()
{
    m_strName = m_name->text();
    // Repeats the test behind the button's state, so a call that does not come from the enabled
    // button cannot build a path from an unusable name.
    if (!IsWallpaperName(m_strName))
        return;
    const QString target = WallpaperTargetPath(m_strName);
    if (QFileInfo::exists(target)
        && ShowMessage(QStringLiteral("%1 は既に存在します。\n上書きしますか？").arg(target), kCaption,
               MB_YESNO | MB_ICONEXCLAMATION)
            != IDYES)
        return;
    WallpaperOutcome outcome;
    {
        WaitCursor wait;
        outcome = MakeWallpaper(m_strSourcePath, target, m_nPosition);
    }
    if (!outcome.message.isEmpty())
        ShowMessage(outcome.message, kCaption, outcome.fileWritten ? MB_ICONINFORMATION : MB_ICONEXCLAMATION);
    // The written file decides the result: a background that could not be set still ends with
    // IDOK, while a failed load or save closes the dialog with IDCANCEL.
    EndDialog(outcome.fileWritten ? IDOK : IDCANCEL);
}
