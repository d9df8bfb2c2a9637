#pragma once
// Encrypting every picture file of the current folder with a password, or
// decrypting them again, optionally with every folder below it. The tree owns
// it and runs it from its folder menu; it works on the album's rows and files
// and needs nothing of the tree's nodes, only the browser the tree was handed
// (whose preview lets go of its file).
#include <QString>

class CDesktopTreeCtrl;

class CTreeFolderCrypt
{
public:
    explicit CTreeFolderCrypt(CDesktopTreeCtrl& tree);

    // Encrypt or decrypt the picture files of the current folder (and, when the
    // password dialog says so, of every folder below it).
    void OnEncryptFolder();
    void OnDecryptFolder();
    // One folder's items, the folder's disk path ending in "/": 0 done, 1 the
    // items cannot be read, 2 cancelled, 3 done but a password was wrong. With
    // `displayed` the item pane's cells follow.
    int CryptFolder(
        qint32 folderNo, const QString& folderPath, const QString& password, bool displayed, bool decrypt);
    // One file: 0 converted, 1 unchanged, 2 cancelled, 3 wrong password. The
    // unchanged file stays parked beside the new one under the name put into
    // `parked` (deleted here when it is null) until the caller has written the
    // item's row.
    int CryptFile(const QString& path, const QString& password, bool decrypt, QString* parked = nullptr);

private:
    void runFolderCrypt(bool decrypt);

    CDesktopTreeCtrl& m_tree;
};
