#pragma once
// The tree's commands that change one folder node: a new folder below a node,
// named at once; the rename of a folder in place, on the disk and in the rows
// of it and of every folder below it; and the folder colour. The tree owns it,
// runs it from its menu and hands it the text a label edit ended with.
class CDesktopTreeCtrl;
class CdbDatabase;
class QString;
class QTreeWidgetItem;

class CTreeFolderEdits
{
public:
    explicit CTreeFolderEdits(CDesktopTreeCtrl& tree);

    // A folder "新しいフォルダ" (numbered when taken) below the command node,
    // its name's edit opened.
    void OnNewFolder();
    void OnRenameFolder();
    void OnFolderColor();
    // Makes the folder below the node on disk and shows it: 1, or 0 when none
    // was made (name is set to the name used).
    int CreateSubfolderAt(QTreeWidgetItem* item, QString& name, bool numbering);
    // The end of a label edit with text on a folder node: the folder is renamed
    // on disk, its rows and those below it follow, and so does the node.
    void FinishFolderRename(QTreeWidgetItem* item, const QString& text);
    // Rewrites the paths of the folder's row and of every row below it, in one
    // transaction; false (nothing written) when the rows cannot be read or written.
    static bool RebaseFolderRows(CdbDatabase* db, const QString& oldPath, const QString& newPath);

private:
    // Opens the label edit again after a refused rename, with the old name.
    void reopenLabelEdit(QTreeWidgetItem* item);

    CDesktopTreeCtrl& m_tree;
};
