/*
 * Edits the comment at one position of the work list within a limit counted in code page 932
 * bytes, not in characters. Typing, appended EXIF text and the final store are each cut to
 * kMaxBytes. The engine's comment changes only in OnOK, so leaving the dialog otherwise keeps the
 * old text. m_guard keeps OnTextChanged from reacting to text set by code.
 */
#include "print/dialogs/dlgprintcomment.h"

#include "platform/text/cp932.h"
#include "platform/ui/messagebox.h"
#include "print/dialog/dlgprint.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exiftext.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDlgPrintComment::CDlgPrintComment(CDlgPrint& dialog, int index, QWidget* owner)
    : CDialogBase(owner)
    , m_dlg(dialog)
    , m_nIndex(index)
{
    setWindowTitle(QStringLiteral("コメント編集"));
    m_edit = new QPlainTextEdit(this);
    SetDlgCtrlID(m_edit, 4000);
    m_edit->setMinimumSize(360, 160);
    auto* exif = MakeButton(QStringLiteral("Exif情報追加"), 1324);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(exif);
    buttons->addStretch(1);
    buttons->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);
    connect(exif, &QPushButton::clicked, this, [this] { OnAddExif(); });
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] { OnTextChanged(); });
}

bool CDlgPrintComment::OnInitDialog()
{
    const auto& comments = m_dlg.Engine().m_comments;
    m_guard = true;
    // An index outside the comments leaves the field empty, and OnOK then stores nothing.
    if (m_nIndex >= 0 && m_nIndex < int(comments.size()))
        m_edit->setPlainText(cp932::leftBytes(comments[size_t(m_nIndex)].text, kMaxBytes));
    m_guard = false;
    m_edit->setFocus();
    return true;
}

void CDlgPrintComment::OnTextChanged()
{
    // Typing stops at the limit, as the edit's own limit did.
    if (m_guard)
        return;
    const QString text = m_edit->toPlainText();
    // Full-width characters take two bytes: 126 of them make 252 bytes and are cut to 125, while
    // 250 half-width ones just fit.
    if (cp932::byteLength(text) <= kMaxBytes)
        return;
    m_guard = true;
    m_edit->setPlainText(cp932::leftBytes(text, kMaxBytes));
    // setPlainText puts the cursor at the start, so it is moved back to the end for typing to go
    // on there.
    m_edit->moveCursor(QTextCursor::End);
    m_guard = false;
}

void CDlgPrintComment::OnAddExif()
{
    QString text = m_edit->toPlainText();
    if (!text.isEmpty())
        text += QStringLiteral("\r\n");
    const auto& work = m_dlg.Engine().WorkItems();
    // The same index serves the comments and the work list, so the EXIF data is that of the
    // picture the comment belongs to.
    if (m_nIndex >= 0 && m_nIndex < int(work.size())) {
        ItemData item;
        item.ItemNo = qint32(work[size_t(m_nIndex)]);
        QString exif;
        if (g_DesktopManager.m_db.GetItem(item) && FormatExifText(g_DesktopManager, 0, 0, item, exif, true))
            text += exif;
    }
    // Unlike typing, which is cut without a word, this tells the user that the end of the text is
    // lost.
    if (cp932::byteLength(text) > kMaxBytes) {
        ShowMessage(QStringLiteral("コメントの文字数が多すぎます。\n半角250文字、全角125文字までです。\nオー"
                                   "バーした文字は切り捨てます。"));
        text = cp932::leftBytes(text, kMaxBytes);
    }
    m_guard = true;
    m_edit->setPlainText(text);
    m_guard = false;
}

void CDlgPrintComment::OnOK()
{
    auto& comments = m_dlg.Engine().m_comments;
    if (m_nIndex >= 0 && m_nIndex < int(comments.size()))
        comments[size_t(m_nIndex)].text = cp932::leftBytes(m_edit->toPlainText(), kMaxBytes);
    CDialogBase::OnOK();
}
