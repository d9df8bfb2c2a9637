#pragma once
// Moves files by name out of one folder into others, each folder opened once.
// A batch of thousands of moves (the distribution into date folders) otherwise
// had the kernel walk both whole paths again for every file. Each move is
// MoveFileNoReplaceAt's, the single move's own rules: nothing is ever replaced,
// a folder or a link to one is refused, a read-only file arrives writable. A
// name that is no plain name of the folder, or a folder that cannot be opened,
// goes by whole paths.
#include <QHash>
#include <QString>

class CFolderFileMover
{
public:
    // The folder the files come from (with or without a trailing "/").
    explicit CFolderFileMover(const QString& sourceDir);
    ~CFolderFileMover();
    CFolderFileMover(const CFolderFileMover&) = delete;
    CFolderFileMover& operator=(const CFolderFileMover&) = delete;

    // Moves the source folder's file `name` to targetDir/targetName; the target
    // folder is opened on its first use. 0 when moved, EEXIST when the target
    // name is taken (nothing moved), -1 otherwise.
    int Move(const QString& name, const QString& targetDir, const QString& targetName);

private:
    int targetDescriptor(const QString& dir);

    QString m_sourceDir;
    int m_sourceFd = -1;
    QHash<QString, int> m_targets; // -1: cannot be opened, moves go by path
};
