#pragma once
// "アイコンメーカー": the size of the icon the editor cuts out; OK ("範囲指定")
// needs both sides in 10..255, the sizes an icon's directory can hold.
#include "platform/ui/dialogbase.h"

class QLineEdit;

class CDlgMakeIcon : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 10601, IDC_WIDTH = 4000, IDC_HEIGHT = 4001 };
    static const QString kCaption;

    explicit CDlgMakeIcon(QWidget* owner = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnSizeEdited(bool width);

    qint32 m_nWidth = 32;
    qint32 m_nHeight = 32;

private:
    QLineEdit* m_width;
    QLineEdit* m_height;
    bool m_bInCheck = false;
};
