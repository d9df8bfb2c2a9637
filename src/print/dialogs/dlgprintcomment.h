#pragma once
// "コメント編集": the text of one comment box of the album pattern, at most 250
// bytes in code page 932, with the picture's EXIF data appended on request.
#include "platform/ui/dialogbase.h"

class CDlgPrint;
class QPlainTextEdit;

class CDlgPrintComment : public CDialogBase
{
    Q_OBJECT
public:
    static constexpr int kMaxBytes = 250;
    CDlgPrintComment(CDlgPrint& dialog, int index, QWidget* owner);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnAddExif();
    QPlainTextEdit* Edit() const { return m_edit; }

private:
    void OnTextChanged();
    CDlgPrint& m_dlg;
    const int m_nIndex;
    QPlainTextEdit* m_edit = nullptr;
    bool m_guard = false;
};
