#pragma once
// The in-place edit of a cell's title: a field over the cell's title section
// that ends in the pane's title change, opened again when the user can put the
// refused title right. The view owns it; one edit at a time.
#include "shell/controls/titleedit.h"

#include <QPointer>

class CDataThumbWnd;
class IThumbPaneHost;

class CThumbTitleEdit
{
public:
    CThumbTitleEdit(CDataThumbWnd& view, IThumbPaneHost& pane);

    void Begin(int index);
    // The end of the edit (cancelled: Esc).
    void End(bool cancelled);
    // The field while an edit runs, else null.
    CTitleEdit* Edit() const { return m_edit; }

private:
    CDataThumbWnd& m_view;
    IThumbPaneHost& m_pane;
    QPointer<CTitleEdit> m_edit;
    int m_nIndex = -1;
};
