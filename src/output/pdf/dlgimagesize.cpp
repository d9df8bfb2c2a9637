/*
 * Asks for a reduction and an annotation choice and carries both to the next run through the
 * profile. OnInitDialog loads the stored values, then either shows the dialog or ends it at once
 * with IDOK; OnOK stores what was chosen. Both ways leave the result in m_dScale and
 * m_bAnnotation. m_strPrompt has to be set before the dialog is initialised, as it is copied to
 * the label there.
 */
#include "output/pdf/dlgimagesize.h"

#include "platform/settings/profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kBrowser = QStringLiteral("Browser");
const QString kSizeValue = QStringLiteral("AppRegPDFImageSize");
const QString kCheckValue = QStringLiteral("AppRegPDFImageSizeCheck");
const QString kAnnValue = QStringLiteral("AppRegPDFImageAnn");

} // namespace

CDlgImageSize::CDlgImageSize(QWidget* owner)
    : CDialogBase(owner)
    , m_prompt(new QLabel(this))
    , m_size(new QComboBox(this))
    , m_dontAsk(new QCheckBox(QStringLiteral("次回からこのダイアログを表示しない"), this))
    , m_annotation(new QCheckBox(QStringLiteral("アノテーションを付ける"), this))
{
    setWindowTitle(QStringLiteral("画像のサイズ"));
    SetDlgCtrlID(m_prompt, 1242);
    SetDlgCtrlID(m_size, 1241);
    SetDlgCtrlID(m_dontAsk, 1243);
    SetDlgCtrlID(m_annotation, 1256);
    m_prompt->setWordWrap(true);
    // The box is part of the dialog but never offered: it always reads unchecked.
    m_dontAsk->setVisible(false);
    m_dontAsk->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_size);
    sizeRow->addStretch(1);
    layout->addLayout(sizeRow);
    layout->addWidget(m_dontAsk);
    layout->addWidget(m_annotation);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ")));
    setMinimumWidth(340);
}

// The cases follow the order of the entries that OnInitDialog puts in the list, so the two change
// together. A stored 2 selects "25%" and gives 0.25; a stored 7 is turned into 0 and gives 1.0.
double CDlgImageSize::ScaleOfIndex(int index)
{
    switch (index) {
    case 1:
        return 0.5;
    case 2:
        return 0.25;
    case 3:
        return 0.1;
    default:
        return 1.0;
    }
}

bool CDlgImageSize::OnInitDialog()
{
    m_prompt->setText(m_strPrompt);
    m_size->clear();
    m_size->addItems({QStringLiteral("現在のサイズのまま"), QStringLiteral("50%"), QStringLiteral("25%"),
        QStringLiteral("10%")});
    int index = GetProfileInt(kBrowser, kSizeValue, 0);
    if (index < 0 || index > 3) // a value that names no entry means the first
        index = 0;
    // A missing value reads as 1, so the question is asked unless a 0 is stored.
    const int check = GetProfileInt(kBrowser, kCheckValue, 1);
    m_bAnnotation = GetProfileInt(kBrowser, kAnnValue, 1) != 0;
    m_size->setCurrentIndex(index);
    m_dontAsk->setChecked(false);
    m_annotation->setChecked(m_bAnnotation);
    if (check == 0) {
        // OnOK does not run on this path, so the scale is worked out here; without it the stored
        // size would not reach the caller.
        m_dScale = ScaleOfIndex(index);
        EndDialog(IDOK);
        return false;
    }
    CenterOver(GetOwner());
    return true;
}

void CDlgImageSize::OnOK()
{
    // A list with no current entry reports -1, which is taken as the first entry.
    const int index = qMax(0, m_size->currentIndex());
    m_bAnnotation = m_annotation->isChecked();
    // A choice not kept only loses the choice.
    (void)WriteProfileInt(kBrowser, kSizeValue, index);
    (void)WriteProfileInt(kBrowser, kCheckValue, m_dontAsk->isChecked() ? 0 : 1);
    (void)WriteProfileInt(kBrowser, kAnnValue, m_bAnnotation ? 1 : 0);
    m_dScale = ScaleOfIndex(index);
    CDialogBase::OnOK();
}
