#pragma once
// Asks for the removable medium of an album: its volume label and serial number,
// OK once it is in the drive, Cancel to give up.
#include "platform/ui/dialogbase.h"

class QLabel;

class CDlgMediaSwap : public CDialogBase
{
    Q_OBJECT
public:
    explicit CDlgMediaSwap(QWidget* owner = nullptr);

    // "XXXX-XXXX": eight upper-case hexadecimal digits.
    QString m_strSerial;
    QString m_strLabel;

    bool OnInitDialog() override;

    // The serial number as the dialog shows it.
    static QString FormatSerial(quint32 serial);

private:
    QLabel* m_serial;
    QLabel* m_label;
};
