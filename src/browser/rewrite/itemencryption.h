#pragma once
// Encrypting pictures with a password, and decrypting them again: the password
// dialog here, the files and rows in the cipher operation, whose changes the
// caller applies to the shown list.
#include "browser/operations/itemchanges.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

class CItemEncryption
{
public:
    // dialogParent owns the password dialog, progressParent the cipher's bar.
    CItemEncryption(QWidget* dialogParent, QWidget* progressParent, bool decrypt);

    // Asks for the password, then rewrites the items of the current album (by
    // number, read again after the dialog) and tells the user what the cipher
    // reported; releaseFiles runs first, so that nothing holds a file open. No
    // changes when the dialog was cancelled or no album folder is shown.
    std::optional<ItemChanges> Run(
        const std::vector<qint32>& itemNos, const std::function<void()>& releaseFiles);

    // The first free name "<path>.tmp<n>", n = 0, 1, 2 ...
    static QString ParkingName(const QString& path);

private:
    QWidget* m_dialogParent;
    QWidget* m_progressParent;
    const bool m_bDecrypt;
};
