#pragma once
// The choice before an album is written for a CD or DVD: a disc image file
// (ISO 9660) that any disc-writing program or the system burns, or the staged
// files left as they are for the user's own disc-writing program.
#include "platform/ui/dialogbase.h"

class QButtonGroup;
class QLineEdit;

class CDlgMakeDisc : public CDialogBase
{
    Q_OBJECT
public:
    enum Mode : int { ImageFile = 0, StagedFiles = 1 };
    enum : int {
        IDC_IMAGE = 1001,
        IDC_FOLDER = 1002,
        IDC_IMAGE_PATH = 1003,
        IDC_BROWSE = 1004,
    };

    explicit CDlgMakeDisc(QWidget* owner = nullptr);

    int m_nMode = ImageFile;
    QString m_strImagePath;

    bool OnInitDialog() override;
    void OnOK() override;

private:
    void UpdateControls();
    void OnBrowse();

    QButtonGroup* m_modes;
    QLineEdit* m_path;
    QPushButton* m_browse;
    QPushButton* m_ok;
};
