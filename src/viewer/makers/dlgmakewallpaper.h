#pragma once
// "壁紙作成": the wallpaper's name and placement; OK writes the picture into the
// wallpaper folder and sets it as the desktop background at once.
#include "platform/ui/dialogbase.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;

class CDlgMakeWallpaper : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 287, IDC_CENTER = 1204, IDC_TILE = 1205, IDC_STRETCH = 1206, IDC_NAME = 4000 };
    static const QString kCaption;

    explicit CDlgMakeWallpaper(QWidget* owner = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnNameChanged();

    qint32 m_nPosition = -1;
    QString m_strName;
    QString m_strSourcePath;

private:
    QButtonGroup* m_positions;
    QLineEdit* m_name;
    QPushButton* m_ok = nullptr;
};
