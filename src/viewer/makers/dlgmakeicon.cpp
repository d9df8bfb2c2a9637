/*
 * Asks for the width and height of an icon and hands them back in m_nWidth and m_nHeight. The
 * caller sets both before the dialog runs; OnInitDialog shows them, OnSizeEdited takes over what
 * is typed, and OnOK closes the dialog once both are in range.
 */
#include "viewer/makers/dlgmakeicon.h"

#include "platform/ui/messagebox.h"
#include "store/system/mbstring.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

const QString CDlgMakeIcon::kCaption = QStringLiteral("アイコンメーカー");

CDlgMakeIcon::CDlgMakeIcon(QWidget* owner)
    : CDialogBase(owner)
    , m_width(new QLineEdit(this))
    , m_height(new QLineEdit(this))
{
    setWindowTitle(kCaption);
    SetDlgCtrlID(m_width, IDC_WIDTH);
    SetDlgCtrlID(m_height, IDC_HEIGHT);
    // Three characters hold the largest size, 255.
    for (QLineEdit* e : {m_width, m_height}) {
        e->setMaxLength(3);
        e->setFixedWidth(64);
    }
    auto* group = new QGroupBox(QStringLiteral("画像サイズ"), this);
    auto* sizes = new QHBoxLayout(group);
    sizes->addWidget(new QLabel(QStringLiteral("幅："), group));
    sizes->addWidget(m_width);
    sizes->addSpacing(12);
    sizes->addWidget(new QLabel(QStringLiteral("高さ："), group));
    sizes->addWidget(m_height);
    sizes->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("範囲指定"), QStringLiteral("ｷｬﾝｾﾙ")));
    connect(m_width, &QLineEdit::textEdited, this, [this] { OnSizeEdited(true); });
    connect(m_height, &QLineEdit::textEdited, this, [this] { OnSizeEdited(false); });
}

bool CDlgMakeIcon::OnInitDialog()
{
    // While the flag is set OnSizeEdited returns at once, so text written by the program is not
    // read back as the user's edit.
    m_bInCheck = true;
    m_width->setText(QString::number(m_nWidth));
    m_height->setText(QString::number(m_nHeight));
    m_bInCheck = false;
    return true;
}

void CDlgMakeIcon::OnSizeEdited(bool width)
{
    if (m_bInCheck)
        return;
    m_bInCheck = true;
    (void)ValidateNumberEdit(width ? m_width : m_height, 255, 0, width ? &m_nWidth : &m_nHeight);
    m_bInCheck = false;
}

void CDlgMakeIcon::OnOK()
{
    // The lower bound of 10 is tested here and not during typing, where 0 is passed instead: a
    // user typing 32 goes through 3 first.
    if (m_nWidth < 10 || m_nWidth > 255 || m_nHeight < 10 || m_nHeight > 255) {
        ShowMessage(QStringLiteral("画像サイズは 10～255 の値を設定してください。"), kCaption);
        return;
    }
    EndDialog(IDOK);
}
