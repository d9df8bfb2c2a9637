#pragma once
// "撮影日時の一括設定": one shooting date and time for all selected items. The
// dialog holds the six texts and refuses an impossible date or time; its
// caller reads and stores them.
#include "platform/ui/dialogbase.h"

class QLineEdit;

class CDlgShotDateAll : public CDialogBase
{
    Q_OBJECT
public:
    enum {
        IDD = 369,
        IDC_YEAR = 1303,
        IDC_MONTH = 1304,
        IDC_DAY = 1305,
        IDC_HOUR = 1306,
        IDC_MINUTE = 1307,
        IDC_SECOND = 1308,
    };

    explicit CDlgShotDateAll(QWidget* owner = nullptr);

    void DoDataExchange(bool saveAndValidate);
    bool OnInitDialog() override;
    void OnOK() override;

    QString m_strYear;
    QString m_strMonth;
    QString m_strDay;
    QString m_strHour;
    QString m_strMinute;
    QString m_strSecond;

private:
    QLineEdit* m_edits[6];
};
