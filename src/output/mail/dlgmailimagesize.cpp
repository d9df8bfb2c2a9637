/*
 * Asks how pictures are to be mailed and keeps the answer in the profile. Opening loads three
 * stored values into the members and from there into the controls; OK checks the size, takes the
 * check boxes over and stores all three. The caller reads the members after the dialog has closed.
 * m_bInCheck is raised while code, not the user, sets the size box, so that the change handler
 * does not answer its own work.
 */
#include "output/mail/dlgmailimagesize.h"

#include "platform/settings/profile.h"
#include "store/system/mbstring.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString kBrowser = QStringLiteral("Browser");
const QString kKeepValue = QStringLiteral("AppRegMLImageKeepOrgSize");
const QString kSizeValue = QStringLiteral("AppRegMLImageSizePix");
const QString kAnnValue = QStringLiteral("AppRegMLImageAnn");

} // namespace

CDlgMailImageSize::CDlgMailImageSize(QWidget* owner)
    : CDialogBase(owner)
    , m_prompt(new QLabel(this))
    , m_keepSize(new QCheckBox(QStringLiteral("現在のサイズのまま"), this))
    , m_size(new QLineEdit(this))
    , m_annotation(new QCheckBox(QStringLiteral("アノテーションを付ける"), this))
{
    setWindowTitle(QStringLiteral("メール送信の画像サイズ"));
    SetDlgCtrlID(m_prompt, 1242);
    SetDlgCtrlID(m_keepSize, 1343);
    SetDlgCtrlID(m_size, 1342);
    SetDlgCtrlID(m_annotation, 1256);
    m_prompt->setWordWrap(true);
    m_size->setMaximumWidth(80);
    m_size->setAlignment(Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_keepSize);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_size);
    sizeRow->addWidget(new QLabel(QStringLiteral("ピクセル"), this));
    sizeRow->addStretch(1);
    layout->addLayout(sizeRow);
    layout->addWidget(m_annotation);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ")));
    setMinimumWidth(360);

    connect(m_size, &QLineEdit::textChanged, this, [this] { OnChangeSize(); });
    // clicked comes from the user's clicks and not from setChecked, so filling the dialog does not
    // run the handler; OnInitDialog enables the size box itself.
    connect(m_keepSize, &QCheckBox::clicked, this, [this] { OnKeepSize(); });
}

bool CDlgMailImageSize::OnInitDialog()
{
    m_prompt->setText(m_strPrompt);
    m_bInCheck = 0;
    m_bKeepSize = GetProfileInt(kBrowser, kKeepValue, 1);
    m_nSizePix = GetProfileInt(kBrowser, kSizeValue, 640);
    m_bAnnotation = GetProfileInt(kBrowser, kAnnValue, 1);
    m_keepSize->setChecked(m_bKeepSize != 0);
    m_annotation->setChecked(m_bAnnotation != 0);
    m_bInCheck = 1; // the text set here is the value itself
    // setText sends textChanged at once, before the flag is lowered again, so the stored number is
    // shown without going through the check.
    m_size->setText(QString::asprintf("%d", m_nSizePix));
    m_bInCheck = 0;
    m_size->setEnabled(m_bKeepSize == 0);
    CenterOver(GetOwner());
    return true;
}

void CDlgMailImageSize::OnChangeSize()
{
    if (m_bInCheck)
        return;
    // The check may set the box's text, which would call this method again from within itself; the
    // flag ends that inner call.
    m_bInCheck = 1;
    (void)ValidateNumberEdit(m_size, 4800, 0, &m_nSizePix); // it repairs the box itself
    m_bInCheck = 0;
}

void CDlgMailImageSize::OnKeepSize()
{
    m_bKeepSize = m_keepSize->isChecked() ? 1 : 0;
    m_size->setEnabled(m_bKeepSize == 0);
}

void CDlgMailImageSize::OnOK()
{
    if (m_nSizePix < 1 || m_nSizePix > 4800) {
        // Returning before the base class is called leaves the dialog open and the profile as it
        // was.
        ShowMessage(QStringLiteral("指定サイズは 1～4800 の値を設定してください。"));
        return;
    }
    m_bKeepSize = m_keepSize->isChecked() ? 1 : 0;
    m_bAnnotation = m_annotation->isChecked() ? 1 : 0;
    (void)WriteProfileInt(kBrowser, kKeepValue, m_bKeepSize); // a value not kept only loses the choice
    (void)WriteProfileInt(kBrowser, kSizeValue, m_nSizePix);
    (void)WriteProfileInt(kBrowser, kAnnValue, m_bAnnotation);
    CDialogBase::OnOK();
}

bool CMailImageSizeDialog::Run(QWidget* parent, const QString& prompt, MailImageSize& size)
{
    CDlgMailImageSize dlg(parent);
    dlg.m_strPrompt = prompt;
    if (dlg.DoModal() != IDOK)
        return false;
    // The caller's structure is filled only after OK. The side length is given even when the size
    // is to be kept, so keepSize has to be looked at first.
    size.longSide = dlg.m_nSizePix;
    size.keepSize = dlg.m_bKeepSize != 0;
    size.annotations = dlg.m_bAnnotation != 0;
    return true;
}
