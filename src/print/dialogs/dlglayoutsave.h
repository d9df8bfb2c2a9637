#pragma once
// "保存": the name a manual layout is saved under, with or without its photos.
// Names are proposed as "layout1", "layout2" … in the folder of the mode.
#include "platform/ui/dialogbase.h"

class QLineEdit;
class QButtonGroup;

class CDlgLayoutSave : public CDialogBase
{
    Q_OBJECT
public:
    explicit CDlgLayoutSave(QWidget* owner = nullptr);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnMode(int mode);
    QLineEdit* Edit() const { return m_edit; }

    QString m_strName;
    QString m_strFolder;
    // 0 photos and layout, 1 layout only.
    int m_nMode = 0;
    // The file to write, set on OK.
    QString m_strPath;

private:
    QLineEdit* m_edit = nullptr;
    QButtonGroup* m_modes = nullptr;
};

// The layout folder of the mode (no trailing "/"), and the first free name in it.
QString LayoutFolder(int mode);
void MakeDefaultLayoutName(CDlgLayoutSave& dialog, int mode);
