/*
 * Asks for a name and the kind of layout to save, and hands back the full path in m_strPath; the
 * file itself is not written here. Choosing a kind sets the folder and proposes a free name
 * through MakeDefaultLayoutName, and OnOK checks what stands in the edit field and joins it to
 * that folder.
 */
#include "print/dialogs/dlglayoutsave.h"

#include "platform/ui/messagebox.h"
#include "store/system/userfolders.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kForbidden = QStringLiteral("\"\\/:<>*?|");

} // namespace

QString LayoutFolder(int mode)
{
    // g_UserDataDir must end with a "/", as none is added here. Any mode other than 1 gives the
    // folder for photos and layout.
    return mode == 1 ? g_UserDataDir + QStringLiteral("print")
                     : g_UserDataDir + QStringLiteral("print/PictureLayout");
}

// Takes the lowest free number: with "layout1.csv" and "layout3.csv" present it proposes
// "layout2". The text in the edit field is replaced.
void MakeDefaultLayoutName(CDlgLayoutSave& dialog, int mode)
{
    dialog.m_strFolder = LayoutFolder(mode);
    int number = 1;
    QString name = QStringLiteral("layout1");
    while (QFileInfo::exists(dialog.m_strFolder + u'/' + name + QStringLiteral(".csv")))
        name = QStringLiteral("layout%1").arg(++number);
    dialog.m_strName = name;
    dialog.Edit()->setText(name);
}

CDlgLayoutSave::CDlgLayoutSave(QWidget* owner)
    : CDialogBase(owner)
{
    setWindowTitle(QStringLiteral("保存"));
    auto* photos = new QRadioButton(QStringLiteral("写真、レイアウト保存"), this);
    SetDlgCtrlID(photos, 1204);
    auto* layoutOnly = new QRadioButton(QStringLiteral("レイアウト保存"), this);
    SetDlgCtrlID(layoutOnly, 1205);
    m_modes = new QButtonGroup(this);
    m_modes->addButton(photos, 0);
    m_modes->addButton(layoutOnly, 1);
    m_edit = new QLineEdit(this);
    SetDlgCtrlID(m_edit, 4000);
    m_edit->setMaxLength(50);
    m_edit->setMinimumWidth(240);
    auto* name = new QHBoxLayout;
    name->addWidget(new QLabel(QStringLiteral("ファイル名"), this));
    name->addWidget(m_edit, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(photos);
    layout->addWidget(layoutOnly);
    layout->addLayout(name);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ")));
    // idClicked reports clicks by the user only, so the setChecked calls in this class do not run
    // OnMode.
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int mode) { OnMode(mode); });
}

bool CDlgLayoutSave::OnInitDialog()
{
    m_nMode = 0;
    m_modes->button(0)->setChecked(true);
    // Called directly, because OnMode(0) would return at once with m_nMode already 0.
    MakeDefaultLayoutName(*this, 0);
    return true;
}

void CDlgLayoutSave::OnMode(int mode)
{
    // A click on the kind already chosen keeps the name typed so far.
    if (mode == m_nMode)
        return;
    m_nMode = mode;
    m_modes->button(mode)->setChecked(true);
    MakeDefaultLayoutName(*this, mode);
}

// Each failed check returns with the dialog still open and m_strPath untouched, so the path is set
// only for a name that passed them all.
void CDlgLayoutSave::OnOK()
{
    m_strName = m_edit->text();
    if (m_strName.isEmpty()) {
        ShowMessage(QStringLiteral("ファイル名を入力してください。"));
        return;
    }
    for (const QChar c : kForbidden) {
        if (m_strName.contains(c)) {
            ShowMessage(QStringLiteral("%1の文字はファイル名には使用できません。").arg(kForbidden));
            return;
        }
    }
    const QString path = m_strFolder + u'/' + m_strName + QStringLiteral(".csv");
    if (QFileInfo::exists(path)
        && ShowMessage(QStringLiteral("”") + m_strName
                   + QStringLiteral("”はすでに存在します。上書きしてもよろしいですか？"),
               QStringLiteral("レイアウト名入力"), MB_YESNO | MB_ICONQUESTION)
            != IDYES)
        return;
    m_strPath = path;
    CDialogBase::OnOK();
}
