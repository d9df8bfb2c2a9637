/*
 * Declares the page for scan naming and rotation, whose public members carry the values in and
 * out.
 */
#pragma once
// "スキャン": how scanned pictures are named and turned.
#include "shell/preferences/kankyopage.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CDlgKankyoScan : public CKankyoPage
{
    Q_OBJECT
public:
    explicit CDlgKankyoScan(QWidget* parent = nullptr);

    QString m_strNameBase;
    // 0 none, 1 year-month-day, 2 month-day.
    int m_nNameDate = 0;
    // 0 none, 1 24-hour, 2 12-hour.
    int m_nNameTime = 0;
    int m_bSpin = 0;
    // 0 left 90°, 1 right 90°, 2 180°.
    int m_nSpinR = 0;

    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

private:
    void EnableSpinChoices();

    QLineEdit* m_edit = nullptr;
    QComboBox* m_date = nullptr;
    QComboBox* m_time = nullptr;
    QCheckBox* m_spin = nullptr;
    QButtonGroup* m_spinR = nullptr;
};
