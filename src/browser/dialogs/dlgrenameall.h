#pragma once
// "タイトルの一括変更": a base title, the least number of digits of a serial
// number and the first number, with a sample of the first title. After OK the
// main frame's settings hold the three values.
#include "platform/ui/dialogbase.h"

class QComboBox;
class QLineEdit;

class CDlgRenameAll : public CDialogBase
{
    Q_OBJECT
public:
    enum {
        IDD = 10080,
        IDC_BASE_TITLE = 1000,
        IDC_DIGITS = 1422,
        IDC_SAMPLE = 1423,
        IDC_START_NUMBER = 4000,
    };

    explicit CDlgRenameAll(QWidget* owner = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    // The title of number v: the base, zeros up to digitsIndex + 1 digits (a
    // number counts at most 4 digits), then v.
    static QString NumberedTitle(const QString& base, int digitsIndex, int number);
    // The characters no title may hold, as the messages list them.
    static QString ExcludedCharacters();

    QString SampleText() const;

    // Set by the caller: the longest base title in bytes.
    int m_nMaxTitleBytes = 245;

private:
    void OnStartNumberChanged();
    void UpdateSample();

    QComboBox* m_digits;
    QLineEdit* m_startNumber;
    QLineEdit* m_baseTitle;
    QLineEdit* m_sample;
    bool m_bGuard = false;
    int m_nStartNumber = 1;
};
