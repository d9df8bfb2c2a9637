/*
 * Supplies a progress window behind the IArchiveProgress interface and the paths of two user
 * folders. DialogProgress holds the dialog as a member and forwards calls to it, so the window is
 * tied to the life of the returned unique_ptr.
 */
#include "albumtree/model/archivehost.h"

#include "shell/progress/dlgprogresstext.h"
#include "store/system/userfolders.h"

namespace {

class DialogProgress final : public IArchiveProgress
{
public:
    DialogProgress(QWidget* owner, const QString& caption)
        : m_dlg(caption)
    {
        m_dlg.Create(owner);
    }
    // Closes the window while m_dlg still exists; the member itself is destroyed after this body.
    ~DialogProgress() override { m_dlg.DestroyWindow(); }
    void SetRange(int low, int high) override { m_dlg.SetRange(low, high); }
    void SetPos(int pos) override { m_dlg.SetPos(pos); }
    void SetText(const QString& text) override { m_dlg.SetText(text); }
    bool CheckCancel() override { return m_dlg.CheckCancel() != 0; }

private:
    CDlgProgressText m_dlg;
};

} // namespace

std::unique_ptr<IArchiveProgress> CArchiveHost::OpenProgress(QWidget* owner, const QString& caption)
{
    return std::make_unique<DialogProgress>(owner, caption);
}

QString CArchiveHost::UserDataFolder()
{
    return g_UserDataDir;
}

QString CArchiveHost::DocumentsFolder()
{
    return g_MyDocumentsDir;
}
