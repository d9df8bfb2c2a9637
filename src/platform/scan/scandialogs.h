#pragma once
// The two small dialogs of the scanning library: the settings chosen before a
// scan (scanner, colour mode, resolution and, where the device has more than
// one, the paper source), and the choice of the current scanner.
#include "platform/scan/sanescanner_p.h"
#include "platform/ui/dialogbase.h"

class QComboBox;
class QLabel;
class QListWidget;

class ScanSettingsDialog : public CDialogBase
{
    Q_OBJECT
public:
    // allowed: the ScanFlags colour bits that may be offered.
    ScanSettingsDialog(const QList<scan_detail::ScannerInfo>& devices, const ScanSettings& current,
        int allowed, QWidget* owner = nullptr);

    ScanSettings settings() const;

private:
    void deviceChanged();

    QList<scan_detail::ScannerInfo> m_devices;
    ScanSettings m_initial;
    int m_allowed;
    QComboBox* m_device;
    QComboBox* m_mode;
    QComboBox* m_resolution;
    QComboBox* m_source;
    QLabel* m_sourceLabel;
};

class ScanSourceDialog : public CDialogBase
{
    Q_OBJECT
public:
    ScanSourceDialog(
        const QList<scan_detail::ScannerInfo>& devices, const QString& current, QWidget* owner = nullptr);
    // The row chosen, -1 when none.
    int chosen() const;

private:
    QListWidget* m_list;
};
