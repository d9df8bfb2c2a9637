/*
 * Lets the user pick a file format, colour depth and compression, where the chosen format decides
 * what the other two lists offer. OnInitDialog fills the lists and restores the selection from
 * m_nFormat, m_nBits and m_nQuality. A format picked by the user rebuilds the dependent lists
 * through OnSelchangeFormat, and OnOK writes list positions and item data back to the members.
 */
#include "pipeline/dialogs/dlgfileconvert.h"

#include "platform/imaging/formattables.h"
#include "platform/ui/messagebox.h"
#include "store/items/debugcommands.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// Selects the entry whose item data is value; the first entry when none has it.
void SelectByData(QComboBox* combo, int value)
{
    // findData gives -1 for an unknown value, so a setting no longer offered falls back to entry
    // 0; an empty list gets -1, no selection.
    const int at = combo->findData(value);
    combo->setCurrentIndex(at >= 0 ? at : (combo->count() > 0 ? 0 : -1));
}

int CurrentData(const QComboBox* combo)
{
    return combo->currentIndex() >= 0 ? combo->currentData().toInt() : -1;
}

QComboBox* MakeCombo(QWidget* parent, int id)
{
    auto* combo = new QComboBox(parent);
    CDialogBase::SetDlgCtrlID(combo, id);
    combo->setEditable(false);
    return combo;
}

} // namespace

CDlgFileConvert::CDlgFileConvert(QWidget* owner)
    : CDialogBase(owner)
    , m_comboFormat(MakeCombo(this, IDC_COMBO_CONVERT_FORMAT))
    , m_comboDepth(MakeCombo(this, IDC_COMBO_CONVERT_DEPTH))
    , m_comboCompress(MakeCombo(this, IDC_COMBO_CONVERT_COMPRESS))
{
    setWindowTitle(QStringLiteral("ファイルコンバート"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("ファイル形式"), this), 0, 0);
    grid->addWidget(m_comboFormat, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("色数"), this), 1, 0);
    grid->addWidget(m_comboDepth, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("圧縮率"), this), 2, 0);
    grid->addWidget(m_comboCompress, 2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("拡張子は変更しません。\n手動で変更してください。"), this));
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));

    // activated fires only on a user's choice, not on setCurrentIndex, so OnInitDialog and
    // handleDebugClick call OnSelchangeFormat themselves.
    connect(m_comboFormat, &QComboBox::activated, this, [this](int) { OnSelchangeFormat(); });
}

bool CDlgFileConvert::OnInitDialog()
{
    m_comboFormat->clear();
    FillCommonFormatCombo(m_comboFormat);
    SelectByData(m_comboFormat, m_nFormat);
    // The depth and compression lists must be filled for the selected format before the saved
    // values can be looked up in them.
    OnSelchangeFormat();
    if (m_nFormat == 0)
        return true;
    if (m_nBits != -1)
        SelectByData(m_comboDepth, m_nBits);
    if (m_nQuality != -1)
        SelectByData(m_comboCompress, m_nQuality);
    return true;
}

void CDlgFileConvert::OnSelchangeFormat()
{
    const int format = CurrentData(m_comboFormat);
    // Covers both -1 (nothing selected) and a format value of 0.
    if (format <= 0) {
        FillDepthAndCompressionCombos(m_comboDepth, m_comboCompress, 0, 0);
        return;
    }
    quint32 mask = 0;
    // A format outside the depth table is offered in 24 bits only.
    if (GetFormatColorDepths(short(format), &mask))
        mask = 0x200;
    FillDepthAndCompressionCombos(m_comboDepth, m_comboCompress, mask, FormatHasQuality(short(format)));
}

void CDlgFileConvert::OnOK()
{
    m_nFormatSel = m_comboFormat->currentIndex();
    m_nDepthSel = m_comboDepth->currentIndex();
    m_nCompressSel = m_comboCompress->currentIndex();
    m_nFormat = CurrentData(m_comboFormat);
    m_nBits = CurrentData(m_comboDepth);
    m_nQuality = CurrentData(m_comboCompress);
    CDialogBase::OnOK();
}

bool CDlgFileConvert::handleDebugClick(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton || !IsDebugClick(MouseKeyState(*event)))
        return false;
    m_comboFormat->clear();
    FillAllFormatCombo(m_comboFormat);
    // The refill drops the earlier choice, so the dependent lists are rebuilt for the first entry.
    m_comboFormat->setCurrentIndex(0);
    OnSelchangeFormat();
    return true;
}

void CDlgFileConvert::mousePressEvent(QMouseEvent* event)
{
    if (!handleDebugClick(event))
        CDialogBase::mousePressEvent(event);
}

void CDlgFileConvert::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt reports the second press of a quick pair as a double click, so the debug click is tested
    // here too.
    if (!handleDebugClick(event))
        CDialogBase::mouseDoubleClickEvent(event);
}
