#pragma once
// The trimming dialog ("トリミングダイアログ"): the selected part of the picture
// and the question whether to cut the picture to it; also asked for the ranges
// of the standby-image and icon makers. The caller trims on OK.
#include "platform/imaging/leadex.h"
#include "platform/ui/dialogbase.h"

class QLabel;

class CDlgTrimming : public CDialogBase
{
    Q_OBJECT
public:
    enum : int { IDD = 10450, IDC_PREVIEW = 10451, IDC_QUESTION = 1334 };

    explicit CDlgTrimming(QWidget* owner = nullptr);
    ~CDlgTrimming() override;

    // The part to show (a detached picture the dialog takes) and the question.
    qint32 m_hBitmap = 0;
    QString m_strQuestion = QStringLiteral("この画像をトリミングします。");

    CLeadEx& Preview() { return m_preview; }

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Detach();
    CLeadEx m_preview;
    QLabel* m_question;
};
