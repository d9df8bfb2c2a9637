#pragma once
// "画像のサイズ": how far the pictures put into a PDF are reduced, and whether
// their annotations are drawn in. The choices are kept in the profile
// ("Browser"); with the question switched off the dialog ends at once with them.
#include "platform/ui/dialogbase.h"

class QCheckBox;
class QComboBox;
class QLabel;

class CDlgImageSize : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 611 };
    explicit CDlgImageSize(QWidget* owner = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    // The scale of a list index (0 to 3); index 0's for any other.
    static double ScaleOfIndex(int index);

    double m_dScale = 1.0;
    bool m_bAnnotation = true;
    QString m_strPrompt;

private:
    QLabel* m_prompt;
    QComboBox* m_size;
    QCheckBox* m_dontAsk;
    QCheckBox* m_annotation;
};
