#pragma once
// "メール送信の画像サイズ": whether mailed pictures keep their size or are reduced
// to a long side, and whether their annotations are drawn in. The choices are
// kept in the profile ("Browser") and shown again next time.
#include "browser/launch/featureservices.h"
#include "platform/ui/dialogbase.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class CDlgMailImageSize : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 10600 };
    explicit CDlgMailImageSize(QWidget* owner = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    int m_bAnnotation = 0;
    int m_nSizePix = 0;
    int m_bInCheck = 0;
    QString m_strPrompt;
    int m_bKeepSize = 0;

private:
    void OnChangeSize();
    void OnKeepSize();

    QLabel* m_prompt;
    QCheckBox* m_keepSize;
    QLineEdit* m_size;
    QCheckBox* m_annotation;
};

// The dialog as the data pane's mail command asks for it.
class CMailImageSizeDialog final : public IMailImageSizeDialog
{
public:
    bool IsAvailable() const override { return true; }
    bool Run(QWidget* parent, const QString& prompt, MailImageSize& size) override;
};
