#pragma once
// The import command: files chosen in the file-import dialog are imported one
// after the other into the current folder, within the folder's item limit.
#include <QString>
#include <QStringList>
#include <memory>

class CDlgImport;
class CMainFrame;
class QWidget;

class CImportCommand
{
public:
    explicit CImportCommand(CMainFrame& frame);

    void OnFileImport();
    // The files chosen in the dialog, for room more at most; how many.
    int SelectImportFiles(QStringList& paths, int room);

private:
    CMainFrame& m_frame;
};

// The folder, with its trailing "/", of the first file chosen the last time the
// file-import dialog was confirmed; empty until then.
extern QString g_strLastImportDir;
// The file-import dialog's filter: all, pictures, videos.
QString ImportDialogFilter();
// The file-import dialog as the import command sets it up, for room more files.
std::unique_ptr<CDlgImport> MakeImportDialog(QWidget* owner, int room);
