#pragma once
// "携帯電話待ち受け画像作成": the size of a mobile phone's standby screen, chosen
// by carrier and model from the lists shipped in the program folder, or typed
// by hand under "ユーザー定義". OK ("範囲指定") needs both sides in 10..1000.
#include "platform/ui/dialogbase.h"

#include <QString>
#include <vector>

class QComboBox;
class QLineEdit;

class CDlgMakeStandbyImage : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 409, IDC_CARRIER = 1330, IDC_MODEL = 1331, IDC_WIDTH = 4000, IDC_HEIGHT = 4001 };
    static const QString kCaption;

    explicit CDlgMakeStandbyImage(QWidget* owner = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCarrierChanged(int index);
    void OnModelChanged(int index);
    void OnSizeEdited(bool width);

    // The list files; the program folder's unless a caller points elsewhere.
    QString m_strListDir;

    qint32 m_nCarrierNo = -1;
    QString m_strModelName;
    std::vector<qint16> m_carrierNos;
    QStringList m_carrierNames;
    std::vector<qint16> m_modelCarriers;
    QStringList m_modelNames;
    std::vector<qint16> m_widths;
    std::vector<qint16> m_heights;
    qint32 m_nWidth = 0;
    qint32 m_nHeight = 0;

private:
    bool LoadCarriers();
    bool LoadModels();
    void WriteSizes();
    void EnableSizes(bool on);
    void EmptyLists();

    QComboBox* m_carrier;
    QComboBox* m_model;
    QLineEdit* m_width;
    QLineEdit* m_height;
    bool m_bInCheck = false;
};
