#pragma once
// Encrypting the selected pictures with a password, and decrypting them again.
// Each file is rewritten in place: the unchanged file is parked beside it under
// a ".tmp<n>" name while the cipher writes the new one under the file's own name,
// and comes back whenever the rewrite or the item's row fails. The item's row
// (encrypted flag and type) is written before the parked file goes.
#include <QString>

class CDataShowPane;
class IProgress;
struct ItemEntry;

class CItemEncryption
{
public:
    CItemEncryption(CDataShowPane& pane, bool decrypt);

    void Run();

    // The first free name "<path>.tmp<n>", n = 0, 1, 2 ...
    static QString ParkingName(const QString& path);

private:
    enum class Outcome { Next, Stop, End };

    Outcome RewriteItem(ItemEntry& entry, const QString& folder, IProgress& progress);

    CDataShowPane& m_pane;
    const bool m_bDecrypt;
    QString m_strPassword;
    bool m_bForceProgress = false;
    bool m_bWrongPassword = false;
    bool m_bDecrypted = false;
};
