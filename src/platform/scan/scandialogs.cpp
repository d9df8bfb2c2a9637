/*
 * Builds the two scanning dialogs and turns the user's choice back into plain values. The settings
 * dialog lists the devices once, then refills mode, resolution and source whenever the device
 * changes, by opening that device briefly and asking what it offers. The combo boxes carry the
 * real values as item data, and settings() reads them back from there. The source dialog shows
 * only labels, so its answer is a row number that the caller must apply to the same device list it
 * passed in.
 */
#include "platform/scan/scandialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using scan_detail::SaneScanner;
using scan_detail::ScannerCaps;
using scan_detail::ScannerInfo;

namespace {

// Indexed by scan mode, in the same order as kModeFlags and ScannerCaps::modes; the three must
// change together.
const char* const kModeNames[3] = {"カラー", "グレースケール", "白黒"};
const int kModeFlags[3] = {SCAN_ALLOW_COLOUR, SCAN_ALLOW_GREY, SCAN_ALLOW_LINEART};

} // namespace

ScanSettingsDialog::ScanSettingsDialog(
    const QList<ScannerInfo>& devices, const ScanSettings& current, int allowed, QWidget* owner)
    : CDialogBase(owner)
    , m_devices(devices)
    , m_initial(current)
    , m_allowed(allowed)
{
    setObjectName(QStringLiteral("scanSettingsDialog"));
    setWindowTitle(QStringLiteral("スキャン"));
    auto* form = new QFormLayout;
    m_device = new QComboBox(this);
    m_device->setObjectName(QStringLiteral("deviceCombo"));
    for (const ScannerInfo& d : devices)
        m_device->addItem(d.label(), d.name);
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("modeCombo"));
    m_resolution = new QComboBox(this);
    m_resolution->setObjectName(QStringLiteral("resolutionCombo"));
    m_source = new QComboBox(this);
    m_source->setObjectName(QStringLiteral("sourceCombo"));
    m_sourceLabel = new QLabel(QStringLiteral("読み取り元:"), this);
    form->addRow(QStringLiteral("スキャナ:"), m_device);
    form->addRow(QStringLiteral("モード:"), m_mode);
    form->addRow(QStringLiteral("解像度:"), m_resolution);
    form->addRow(m_sourceLabel, m_source);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("スキャン"), QStringLiteral("キャンセル")));

    // findData gives -1 when the last scanner is not in the list; the first one is then
    // preselected.
    const int start = m_device->findData(current.device);
    m_device->setCurrentIndex(start >= 0 ? start : 0);
    // Connected only after the list is filled and the row is set, so those steps do not query a
    // device. The direct call that follows fills the other boxes once, also when row 0 was current
    // already and no signal would have come.
    connect(m_device, &QComboBox::currentIndexChanged, this, &ScanSettingsDialog::deviceChanged);
    deviceChanged();
}

// Fills mode, resolution and source from what the chosen device offers, keeping
// the last settings where the device has them.
void ScanSettingsDialog::deviceChanged()
{
    ScannerCaps caps;
    SaneScanner scanner;
    const bool open = scanner.open(m_device->currentData().toString()) == SANE_STATUS_GOOD;
    if (open)
        caps = scanner.capabilities();
    else
        caps.modes[0] = caps.modes[1] = caps.modes[2] = true; // the scan itself will report the device
    // Compared with the settings the dialog was opened with, not with the device shown before this
    // change.
    const bool sameDevice = m_device->currentData().toString() == m_initial.device;

    // Read before clear(). On the first call the box is empty and the stored mode counts; later
    // the user's present choice is carried to the next device.
    const int lastMode = m_mode->count() ? m_mode->currentData().toInt() : m_initial.mode;
    m_mode->clear();
    for (int mode = 0; mode < 3; ++mode)
        if (caps.modes[mode] && (m_allowed & kModeFlags[mode]))
            m_mode->addItem(QString::fromUtf8(kModeNames[mode]), mode);
    // A mode that the new device lacks gives -1, and qMax turns that into the first entry.
    m_mode->setCurrentIndex(qMax(0, m_mode->findData(lastMode)));

    const int lastResolution
        = m_resolution->count() ? m_resolution->currentData().toInt() : m_initial.resolution;
    m_resolution->clear();
    QList<int> resolutions = caps.resolutions;
    // Fallback for a device that could not be opened or names no resolutions.
    if (resolutions.isEmpty())
        resolutions = {75, 100, 150, 200, 300, 600};
    for (int dpi : resolutions)
        m_resolution->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
    // The nearest offered resolution to the last one.
    int best = 0;
    // The strict comparison keeps the earlier entry on a tie: with 250 wanted, 200 and 300 are
    // both 50 away and 200 stays selected.
    for (int i = 1; i < resolutions.size(); ++i)
        if (qAbs(resolutions[i] - lastResolution) < qAbs(resolutions[best] - lastResolution))
            best = i;
    m_resolution->setCurrentIndex(best);

    m_source->clear();
    for (const QString& s : caps.sources)
        m_source->addItem(s, s);
    // Source names come from the device itself, so the stored one is looked up only for the
    // scanner it was stored with; otherwise the device's current source is preselected.
    const QString wanted = sameDevice && !m_initial.source.isEmpty() ? m_initial.source : caps.currentSource;
    m_source->setCurrentIndex(qMax(0, m_source->findData(wanted)));
    m_source->setVisible(!caps.sources.isEmpty());
    m_sourceLabel->setVisible(!caps.sources.isEmpty());

    // With no mode both offered and allowed, OK is disabled, since settings() would otherwise read
    // the missing item as mode 0.
    if (auto* ok = GetDlgItem<QPushButton>(IDOK))
        ok->setEnabled(m_mode->count() > 0);
}

ScanSettings ScanSettingsDialog::settings() const
{
    ScanSettings s;
    s.device = m_device->currentData().toString();
    s.mode = m_mode->currentData().toInt();
    s.resolution = m_resolution->currentData().toInt();
    // An empty source means that the device offered no choice.
    s.source = m_source->count() ? m_source->currentData().toString() : QString();
    return s;
}

ScanSourceDialog::ScanSourceDialog(const QList<ScannerInfo>& devices, const QString& current, QWidget* owner)
    : CDialogBase(owner)
{
    setObjectName(QStringLiteral("scanSourceDialog"));
    setWindowTitle(QStringLiteral("スキャナの選択"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("使用するスキャナを選んでください。"), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("deviceList"));
    // Rows are added in the order of devices, so a row number is also an index into that list.
    for (const ScannerInfo& d : devices)
        m_list->addItem(d.label());
    int row = 0;
    for (int i = 0; i < devices.size(); ++i)
        if (devices[i].name == current)
            row = i;
    m_list->setCurrentRow(row);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
    layout->addWidget(m_list);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("選択"), QStringLiteral("キャンセル")));
}

int ScanSourceDialog::chosen() const
{
    return m_list->currentRow();
}
