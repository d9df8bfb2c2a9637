#pragma once
// Encrypting the selected pictures with a password, and decrypting them again:
// the password dialog here, the files and rows in the cipher operation, whose
// changes the shown list takes.
#include <QString>

class CDataShowPane;

class CItemEncryption
{
public:
    CItemEncryption(CDataShowPane& pane, bool decrypt);

    void Run();

    // The first free name "<path>.tmp<n>", n = 0, 1, 2 ...
    static QString ParkingName(const QString& path);

private:
    CDataShowPane& m_pane;
    const bool m_bDecrypt;
};
