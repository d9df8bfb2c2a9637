/*
 * Lets the user edit one item's comment beside its picture and title. The caller fills the public
 * members before the dialog opens, OnInitDialog copies them into the controls, and OnOK copies the
 * comment back before handing over to the base class. In this class only that last step writes
 * m_strComment, so it holds the caller's text until OK.
 */
#include "browser/dialogs/dlgeditcomment.h"

#include "browser/dialogs/itempreview.h"
#include "platform/text/cp932.h"
#include "shell/controls/bytelimitedtextedit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CDlgEditComment::CDlgEditComment(QWidget* owner)
    : CDialogBase(owner)
    , m_comment(new CByteLimitedTextEdit(kCommentLimit, this))
    , m_title(new QLabel(this))
    , m_previewArea(new QFrame(this))
{
    setWindowTitle(QStringLiteral("コメントの編集"));
    SetDlgCtrlID(m_comment, IDC_COMMENT);
    SetDlgCtrlID(m_title, IDC_TITLE);
    SetDlgCtrlID(m_previewArea, IDC_PREVIEW_AREA);
    m_previewArea->setFixedSize(160, 120);
    static_cast<QFrame*>(m_previewArea)->setFrameShape(QFrame::StyledPanel);
    m_comment->setMinimumSize(260, 120);

    auto* left = new QVBoxLayout;
    left->addWidget(m_previewArea);
    left->addWidget(m_title);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("コメント:"), this));
    right->addWidget(m_comment, 1);
    auto* row = new QHBoxLayout;
    row->addLayout(left);
    row->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));
}

void CDlgEditComment::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        // The limit counts CP932 bytes, not characters: 250 bytes hold 250 half-width characters
        // but only 125 full-width ones.
        m_strComment = cp932::leftBytes(m_comment->toPlainText(), kCommentLimit);
    } else {
        m_comment->setPlainText(cp932::leftBytes(m_strComment, kCommentLimit));
        m_title->setText(m_strTitle);
    }
}

bool CDlgEditComment::OnInitDialog()
{
    DoDataExchange(false);
    // An encrypted item leaves the frame empty, even if the caller has set m_Picture.
    if (!m_bEncrypted)
        PlaceItemPreview(m_previewArea, m_Picture);
    m_comment->setFocus();
    return true;
}

void CDlgEditComment::OnOK()
{
    DoDataExchange(true);
    CDialogBase::OnOK();
}
