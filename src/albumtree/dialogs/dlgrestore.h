#pragma once
// The restore dialog: the backup file to restore and the folder to restore it
// into, each typed or chosen with its browse button.
#include "platform/ui/dialogbase.h"

class QLineEdit;

class CDlgRestore : public CDialogBase
{
    Q_OBJECT
public:
    enum : int {
        IDC_TARGET = 4000,
        IDC_BACKUP_FILE = 4001,
        IDC_BROWSE_TARGET = 1324,
        IDC_BROWSE_FILE = 1325,
    };

    explicit CDlgRestore(QWidget* owner = nullptr);

    // The backup file and the target folder.
    QString m_strBackupFile;
    QString m_strTarget;

    bool OnInitDialog() override;
    void OnOK() override;

private:
    void UpdateOk();
    void OnBrowseTarget();
    void OnBrowseFile();

    QLineEdit* m_target;
    QLineEdit* m_file;
    QPushButton* m_ok;
};
