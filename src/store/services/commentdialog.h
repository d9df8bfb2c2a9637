#pragma once
// The item browser's comment dialog ("コメントの編集") as the album store uses
// it. The browser registers its dialog at start-up; until then (and in tests
// that install nothing else) a substitute serves that shows nothing and answers
// IDCANCEL.
#include "platform/seams/seams.h"

#include <QImage>
#include <QString>

struct CommentDialogData {
    qint32 ItemNo = 0;
    QString Comment; // in: the present comment; out after IDOK: the edited one
    QString Title; // the item's title as the list shows it
    QImage Preview; // the thumbnail; null for none (an encrypted item)
};

class ICommentDialog
{
public:
    static constexpr const char* kSeamName = "ICommentDialog";
    static ICommentDialog& Substitute();
    virtual ~ICommentDialog() = default;
    // Runs the dialog modally: IDOK when the user confirmed (data.Comment then
    // holds the edited text), IDCANCEL otherwise.
    virtual int DoModal(CommentDialogData& data) = 0;
};

// The registered dialog, or the substitute.
inline ICommentDialog& CommentDialog()
{
    return Seam<ICommentDialog>();
}
