/*
 * Lets the user pick a phone carrier and model, or type a size, and hands the choice back in the
 * public fields. Opening loads the carriers, then the models of m_nCarrierNo; choosing another
 * carrier reloads the models, and choosing a model copies its size into m_nWidth and m_nHeight and
 * locks the edits. The lists are kept in parallel containers whose positions match the combo
 * boxes, with the model box shifted by one for its user-defined entry.
 */
#include "viewer/makers/dlgmakestandbyimage.h"

#include "platform/ui/messagebox.h"
#include "store/system/mbstring.h"
#include "store/system/userfolders.h"
#include "viewer/makers/makerlists.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

const QString CDlgMakeStandbyImage::kCaption = QStringLiteral("携帯電話待ち受け画像作成");

namespace {

const QString kUserDefined = QStringLiteral("ユーザー定義");

QLineEdit* MakeSizeEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    CDialogBase::SetDlgCtrlID(edit, id);
    edit->setMaxLength(4);
    edit->setFixedWidth(64);
    return edit;
}

} // namespace

CDlgMakeStandbyImage::CDlgMakeStandbyImage(QWidget* owner)
    : CDialogBase(owner)
    , m_carrier(new QComboBox(this))
    , m_model(new QComboBox(this))
    , m_width(MakeSizeEdit(this, IDC_WIDTH))
    , m_height(MakeSizeEdit(this, IDC_HEIGHT))
{
    setWindowTitle(kCaption);
    SetDlgCtrlID(m_carrier, IDC_CARRIER);
    SetDlgCtrlID(m_model, IDC_MODEL);
    m_carrier->setMinimumWidth(200);
    m_model->setMinimumWidth(200);
    auto* lists = new QFormLayout;
    lists->addRow(QStringLiteral("電話会社："), m_carrier);
    lists->addRow(QStringLiteral("機　　　種："), m_model);
    auto* group = new QGroupBox(QStringLiteral("画像サイズ"), this);
    auto* sizes = new QHBoxLayout(group);
    sizes->addWidget(new QLabel(QStringLiteral("幅："), group));
    sizes->addWidget(m_width);
    sizes->addSpacing(12);
    sizes->addWidget(new QLabel(QStringLiteral("高さ："), group));
    sizes->addWidget(m_height);
    sizes->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addWidget(group);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("範囲指定"), QStringLiteral("ｷｬﾝｾﾙ")));

    // QComboBox sends activated for the user's choice and not for setCurrentIndex, so filling the
    // boxes while loading does not run these handlers.
    connect(m_carrier, &QComboBox::activated, this, [this](int i) { OnCarrierChanged(i); });
    connect(m_model, &QComboBox::activated, this, [this](int i) { OnModelChanged(i); });
    connect(m_width, &QLineEdit::textEdited, this, [this] { OnSizeEdited(true); });
    connect(m_height, &QLineEdit::textEdited, this, [this] { OnSizeEdited(false); });
}

bool CDlgMakeStandbyImage::OnInitDialog()
{
    // A folder set by the caller before the dialog runs is kept. The file names are appended
    // directly, so it has to end with a separator.
    if (m_strListDir.isEmpty())
        m_strListDir = g_ProgramDir;
    // A list that cannot be read leaves the dialog as loaded so far, the sizes
    // empty: the user may still type them.
    if (!LoadCarriers() || !LoadModels())
        return true;
    // Item 0 is the user-defined entry; a model found by name fixes the size, so the edits are
    // locked for it.
    EnableSizes(m_model->currentIndex() == 0);
    WriteSizes();
    return true;
}

// Fills the carrier box and selects the entry whose number is m_nCarrierNo, the first one if
// several share it. A list with an overlong line counts as unreadable here, although the reader
// returns the entries before it.
bool CDlgMakeStandbyImage::LoadCarriers()
{
    std::vector<CarrierEntry> carriers;
    if (ReadCarrierList(m_strListDir + QStringLiteral("oqf_carrier.csv"), &carriers)
        != MakerListStatus::Loaded) {
        ShowMessage(QStringLiteral("電話会社の情報が取得できません。"), kCaption);
        return false;
    }
    m_carrierNos.clear();
    m_carrierNames.clear();
    for (const CarrierEntry& c : carriers) {
        m_carrierNos.push_back(qint16(c.number));
        m_carrierNames << c.name;
    }
    m_carrier->clear();
    m_carrier->addItems(m_carrierNames);
    m_carrier->setCurrentIndex(m_carrierNames.isEmpty() ? -1 : 0);
    for (size_t i = 0; i < m_carrierNos.size(); ++i)
        if (m_carrierNos[i] == m_nCarrierNo) {
            m_carrier->setCurrentIndex(int(i));
            break;
        }
    return true;
}

// Rebuilds the model box and its parallel containers for m_nCarrierNo, so that number has to be
// set before the call. The old entries are cleared before the file is read and do not outlive a
// failed load.
bool CDlgMakeStandbyImage::LoadModels()
{
    m_model->clear();
    m_modelCarriers.clear();
    m_modelNames.clear();
    m_widths.clear();
    m_heights.clear();
    std::vector<ModelEntry> models;
    if (ReadModelList(m_strListDir + QStringLiteral("oqf_model.csv"), m_nCarrierNo, &models)
        != MakerListStatus::Loaded) {
        ShowMessage(QStringLiteral("機種の情報が取得できません。"), kCaption);
        return false;
    }
    m_model->addItem(kUserDefined);
    int selected = -1;
    for (const ModelEntry& m : models) {
        m_modelCarriers.push_back(qint16(m.carrier));
        m_modelNames << m.name;
        m_widths.push_back(qint16(m.width));
        m_heights.push_back(qint16(m.height));
        m_model->addItem(m.name);
        // The model was just appended, so its index is the count less one: the third model makes
        // the count 4 and has index 3, since the user-defined entry holds 0. The first of several
        // equal names wins.
        if (selected < 0 && !m_strModelName.isEmpty() && m.name == m_strModelName)
            selected = m_model->count() - 1;
    }
    // Without a remembered model the user-defined entry is selected and the sizes stay as they
    // are, open to typing.
    if (selected < 0) {
        m_model->setCurrentIndex(0);
        EnableSizes(true);
    } else {
        m_model->setCurrentIndex(selected);
    }
    return true;
}

void CDlgMakeStandbyImage::WriteSizes()
{
    m_bInCheck = true;
    m_width->setText(QString::number(m_nWidth));
    m_height->setText(QString::number(m_nHeight));
    m_bInCheck = false;
}

void CDlgMakeStandbyImage::EnableSizes(bool on)
{
    m_width->setEnabled(on);
    m_height->setEnabled(on);
}

void CDlgMakeStandbyImage::OnCarrierChanged(int index)
{
    if (index < 0 || size_t(index) >= m_carrierNos.size())
        return;
    m_nCarrierNo = m_carrierNos[size_t(index)];
    // A model name belongs to its carrier. Clearing it before the reload makes LoadModels fall
    // back to the user-defined entry instead of matching a model of the same name at the new
    // carrier.
    m_strModelName.clear();
    (void)LoadModels();
    WriteSizes();
}

void CDlgMakeStandbyImage::OnModelChanged(int index)
{
    // The user-defined entry clears the model name but keeps the last size, which the user can
    // then change by hand.
    if (index <= 0 || qsizetype(index) > m_modelNames.size()) {
        m_strModelName.clear();
        EnableSizes(true);
    } else {
        // Takes off the user-defined entry at the top of the box: box index 3 is element 2 of the
        // containers.
        const size_t i = size_t(index) - 1;
        m_strModelName = m_modelNames[qsizetype(i)];
        m_nWidth = m_widths[i];
        m_nHeight = m_heights[i];
        EnableSizes(false);
    }
    WriteSizes();
}

void CDlgMakeStandbyImage::OnSizeEdited(bool width)
{
    if (m_bInCheck)
        return;
    m_bInCheck = true;
    (void)ValidateNumberEdit(width ? m_width : m_height, 1000, 0, width ? &m_nWidth : &m_nHeight);
    m_bInCheck = false;
}

// Drops the loaded lists and leaves the chosen carrier, model name and size alone, because the
// caller reads those after the dialog has closed.
void CDlgMakeStandbyImage::EmptyLists()
{
    m_carrierNos.clear();
    m_carrierNames.clear();
    m_modelCarriers.clear();
    m_modelNames.clear();
    m_widths.clear();
    m_heights.clear();
}

void CDlgMakeStandbyImage::OnOK()
{
    // The range is tested before the lists are emptied: after a refusal the dialog stays open, and
    // OnCarrierChanged and OnModelChanged still index them.
    if (m_nWidth < 10 || m_nWidth > 1000 || m_nHeight < 10 || m_nHeight > 1000) {
        ShowMessage(QStringLiteral("画像サイズは 10～1000 の値を設定してください。"), kCaption);
        return;
    }
    EmptyLists();
    EndDialog(IDOK);
}

void CDlgMakeStandbyImage::OnCancel()
{
    EmptyLists();
    EndDialog(IDCANCEL);
}
