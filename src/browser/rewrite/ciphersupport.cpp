#include "browser/rewrite/ciphersupport.h"

#include "shell/progress/dlgprogress.h"
#include "store/files/filefunctions.h"

#include <QFileInfo>
#include <QStorageInfo>

CCipherProgress::CCipherProgress(QWidget* owner)
    : m_owner(owner)
{
}

CCipherProgress::~CCipherProgress()
{
    Close();
}

void CCipherProgress::SetRange(int low, int high)
{
    Dialog().SetRange(low, high);
}

void CCipherProgress::SetPos(int pos)
{
    Dialog().SetPos(pos);
}

int CCipherProgress::CheckCancel()
{
    return m_dlg ? m_dlg->CheckCancel() : 0;
}

void CCipherProgress::SetWindowText(const QString& caption)
{
    Dialog().SetWindowText(caption);
}

void CCipherProgress::Close()
{
    if (m_dlg)
        m_dlg->DestroyWindow();
    m_dlg.reset();
}

CDlgProgress& CCipherProgress::Dialog()
{
    if (!m_dlg) {
        m_dlg = std::make_unique<CDlgProgress>();
        (void)m_dlg->Create(m_owner); // a bar that cannot show leaves the work to run without it
    }
    return *m_dlg;
}

bool IsWriteProtected(const QFileInfo& file)
{
    return !(file.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

QString MountPointOf(const QString& path)
{
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    return storage.isValid() ? storage.rootPath() : path.left(1);
}

void RestoreParkedFile(const QString& path, const QString& parked)
{
    (void)DeleteFileForce(path); // a partial or unwanted result
    // A parked file that cannot be moved back stays beside the file, whole.
    (void)MoveFileForce(parked, path);
}
