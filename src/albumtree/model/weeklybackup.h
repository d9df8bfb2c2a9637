#pragma once
// The weekly copy of every local and removable album database (network albums
// get none): at start-up, an album whose ".bk" copy is at least seven calendar
// days old and whose database was written since is compacted, its database as it
// was becoming the new ".bk". An album without a copy gets one at once, without
// the wait window unless the album is big. The work runs on a worker while the
// window's thread keeps painting.

// Runs over the registered albums in registration order, local ones first.
// Albums whose files cannot be read or whose database does not pass its test are
// passed over without a message.
void RenewWeeklyBackups();
