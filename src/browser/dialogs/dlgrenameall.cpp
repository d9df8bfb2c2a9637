/*
 * Asks for the base, digit count and first number of a serial title and shows a sample that
 * follows each change. OnInitDialog loads the three values from the main frame's settings, and
 * OnOK writes them back only after the base passes its checks. In between, m_nStartNumber holds
 * the last number read from the box, and the sample and OnOK both use it instead of the box's
 * text.
 */
#include "browser/dialogs/dlgrenameall.h"

#include "browser/operations/itemmarks.h"
#include "platform/imaging/formattables.h"
#include "platform/text/cp932.h"
#include "store/services/mainframe.h"
#include "store/system/mbstring.h"

#include <QComboBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("一括変更");

} // namespace

QString CDlgRenameAll::NumberedTitle(const QString& base, int digitsIndex, int number)
{
    return itemops::NumberedTitle(base, digitsIndex, number);
}

QString CDlgRenameAll::ExcludedCharacters()
{
    return QStringLiteral("\"\\/:<>*?|");
}

CDlgRenameAll::CDlgRenameAll(QWidget* owner)
    : CDialogBase(owner)
    , m_digits(new QComboBox(this))
    , m_startNumber(new QLineEdit(this))
    , m_baseTitle(new QLineEdit(this))
    , m_sample(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("タイトルの一括変更"));
    SetDlgCtrlID(m_digits, IDC_DIGITS);
    SetDlgCtrlID(m_startNumber, IDC_START_NUMBER);
    SetDlgCtrlID(m_baseTitle, IDC_BASE_TITLE);
    SetDlgCtrlID(m_sample, IDC_SAMPLE);
    m_digits->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    m_startNumber->setAlignment(Qt::AlignRight);
    m_startNumber->setValidator(new QIntValidator(0, 99999, m_startNumber));
    m_sample->setReadOnly(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("ベースとなるタイトル:"), m_baseTitle);
    form->addRow(QStringLiteral("連番の桁数:"), m_digits);
    form->addRow(QStringLiteral("開始番号:"), m_startNumber);
    form->addRow(QStringLiteral("例:"), m_sample);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));
    // The number goes through its own handler because its text must first become m_nStartNumber;
    // the other two boxes are read straight from the controls.
    connect(m_startNumber, &QLineEdit::textChanged, this, [this] { OnStartNumberChanged(); });
    connect(m_baseTitle, &QLineEdit::textChanged, this, [this] { UpdateSample(); });
    connect(m_digits, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
}

bool CDlgRenameAll::OnInitDialog()
{
    const MainFrameSettings& s = MainFrame().Settings();
    // While the guard is set, filling the number box does not run OnStartNumberChanged, so the
    // stored number is shown as it is. The sample is then built once all three controls are
    // filled.
    m_bGuard = true;
    // Index 0 to 3 stands for 1 to 4 digits; a stored 7 would become 3, the last entry of the box.
    m_digits->setCurrentIndex(std::clamp(s.RenameAllPlace, 0, 3));
    m_nStartNumber = s.RenameAllStartNum;
    m_startNumber->setText(QString::number(m_nStartNumber));
    m_baseTitle->setText(s.RenameAllStr);
    m_bGuard = false;
    UpdateSample();
    m_baseTitle->setFocus();
    // Selected whole once the dialog shows, ready to be typed over.
    QTimer::singleShot(0, this, [this] { m_baseTitle->selectAll(); });
    return true;
}

void CDlgRenameAll::OnStartNumberChanged()
{
    if (m_bGuard)
        return;
    // Repairing the box changes its text and so emits textChanged again; the guard makes that
    // nested call return at once.
    m_bGuard = true;
    (void)ValidateNumberEdit(m_startNumber, 9999, 0, &m_nStartNumber); // the box is repaired in place
    m_bGuard = false;
    UpdateSample();
}

QString CDlgRenameAll::SampleText() const
{
    return m_sample->text();
}

void CDlgRenameAll::UpdateSample()
{
    m_sample->setText(NumberedTitle(m_baseTitle->text(), m_digits->currentIndex(), m_nStartNumber));
}

void CDlgRenameAll::OnOK()
{
    QString base = m_baseTitle->text();
    // Only leading white space is cut; blanks at the end stay part of the base.
    qsizetype lead = 0;
    while (lead < base.size() && base.at(lead).isSpace())
        ++lead;
    base = base.mid(lead);
    // The limit counts CP932 bytes, not characters: five kanji take 10 bytes. A refusal returns
    // before the settings are touched and leaves the dialog open.
    if (cp932::byteLength(base) > m_nMaxTitleBytes) {
        ShowMessage(QStringLiteral("ベースとなるタイトルが長すぎます。"), kCaption, MB_OK);
        return;
    }
    // Control characters (below 0x20, and 0x7F) are looked for here, beside the test of
    // CheckTitleChars, and give the same message.
    bool control = false;
    for (const QChar c : base)
        control = control || c.unicode() < 0x20 || c.unicode() == 0x7F;
    if (CheckTitleChars(base) > 0 || control) {
        ShowMessage(QStringLiteral("%1%2はタイトルには使用できません。").arg(ExcludedCharacters(), QString()),
            kCaption, MB_OK);
        return;
    }
    MainFrameSettings& s = MainFrame().Settings();
    s.RenameAllPlace = m_digits->currentIndex();
    s.RenameAllStartNum = m_nStartNumber;
    s.RenameAllStr = base;
    CDialogBase::OnOK();
}
