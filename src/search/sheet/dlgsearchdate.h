#pragma once
// The date page "日付" of the searches: a date range typed in six fields or set
// from a preset counted back from today ("以内": from then until today, "以前":
// until then). The similar-image and blur sheets use this page too; what it holds
// after OK is a SimilarSearchSheet's date part.
#include "shell/preferences/kankyopage.h"

#include <QDate>
#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CDlgSearchDate : public CKankyoPage
{
    Q_OBJECT
public:
    explicit CDlgSearchDate(QWidget* parent = nullptr);

    bool m_bShown = false;
    bool m_bUpdating = false; // the page writes its own fields
    bool m_bMessage = false; // a message box is open
    bool m_bRange = false;
    QString m_strStartYear, m_strStartMonth, m_strStartDay;
    QString m_strEndYear, m_strEndMonth, m_strEndDay;

    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

    QLineEdit* Field(int index) const { return m_fields[size_t(index)]; } // 0-2 start, 3-5 end
    QComboBox* Presets() const { return m_presets; }
    QCheckBox* RangeBox() const { return m_range; }
    QRadioButton* Within() const { return m_within; }
    QRadioButton* Before() const { return m_before; }

    // Today, replaceable by tests.
    static QDate (*s_today)();

private:
    void UpdateEnabling();
    void ApplyPreset();
    void OnFieldEdited();
    void WriteDate(int first, const QDate& date);
    void ReadFields();

    QCheckBox* m_range;
    QComboBox* m_presets;
    QRadioButton* m_within;
    QRadioButton* m_before;
    std::array<QLineEdit*, 6> m_fields{};
};
