#pragma once
// "コメントの編集": one item's comment, at most 250 bytes, beside the item's
// picture and title.
#include "platform/ui/dialogbase.h"

#include <QImage>

class CByteLimitedTextEdit;
class QLabel;

class CDlgEditComment : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 10607, IDC_COMMENT = 4000, IDC_PREVIEW_AREA = 1446, IDC_TITLE = 1456 };
    static constexpr int kCommentLimit = 250;

    explicit CDlgEditComment(QWidget* owner = nullptr);

    void DoDataExchange(bool saveAndValidate);
    bool OnInitDialog() override;
    void OnOK() override;

    qint32 m_nItemNo = 0;
    QString m_strComment;
    QString m_strTitle;
    // The item's picture; null for none (an encrypted item).
    QImage m_Picture;
    bool m_bEncrypted = false;

    QWidget* PreviewArea() const { return m_previewArea; }

private:
    CByteLimitedTextEdit* m_comment;
    QLabel* m_title;
    QWidget* m_previewArea;
};
