#pragma once
// "ドライブ選択": the choice among several camera cards. It lists the card
// drives it is given (their mount points), the first one selected; on OK the
// list holds only the chosen drive.
#include "platform/ui/dialogbase.h"

#include <QStringList>

class QListWidget;

class CDlgSelectDrive : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 408, IDC_DRIVES = 1329 };
    CDlgSelectDrive(QStringList& cardDrives, QWidget* owner = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void FillDriveList();
    QListWidget* DriveList() const { return m_list; }

private:
    QStringList& m_cardDrives;
    QListWidget* m_list;
};
