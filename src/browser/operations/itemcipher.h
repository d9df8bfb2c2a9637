#pragma once
// Encrypting pictures with a password, and decrypting them again. Each file is
// rewritten in place: the unchanged file is parked beside it under a ".tmp<n>"
// name while the cipher writes the new one under the file's own name, and
// comes back whenever the rewrite, the kept first version or the item's row
// fails. The row (encrypted flag and type) is written before the parked file
// goes; an encrypted picture loses its thumbnail, a decrypted one gets a new one.
#include "browser/operations/itemchanges.h"

class IProgress;

namespace itemops {

struct CipherOptions {
    QString password;
    bool decrypt = false;
    // The cipher's bar shows for every file, not only for large ones.
    bool forceProgress = false;
    // The cipher's bar; may be null. Called back after each file (closeBar).
    IProgress* progress = nullptr;
    std::function<void()> closeBar;
};

// changed and pictureChanged: the items rewritten, their rows as stored now.
// Items that are not pictures in the other state are passed over without a
// word; a decryption with a wrong password only counts, and one message at the
// end says that some file stayed encrypted. A missing or write-protected file,
// a volume without room and a failed rewrite are told (messages) and the run
// goes on; a cancel in the cipher's bar is told and ends the run (stopped when
// nothing was rewritten before). A folder that cannot be reached ends the run
// without a word.
ItemChanges CipherItems(
    const AlbumAccess& album, const std::vector<ItemData>& items, const CipherOptions& options);

} // namespace itemops
