#pragma once
// The database of one registered album for the length of one operation. When
// the album is the current one the access borrows the desktop manager's open
// database; any other album is opened here and closed again when the access is
// closed or goes out of scope. So at most two album databases are open at once.
//
//     CDesktopDBAccess access;
//     if (access.Open(kind, number) == 0)
//         access.GetDatabase()->...;
class CdbDatabase;

class CDesktopDBAccess
{
public:
    CDesktopDBAccess() = default;
    virtual ~CDesktopDBAccess(); // Close
    CDesktopDBAccess(const CDesktopDBAccess&) = delete;
    CDesktopDBAccess& operator=(const CDesktopDBAccess&) = delete;

    // Album kind 274, 290 or 322 and number from 1. 0 when a database is
    // available through GetDatabase, -1 when not (an unregistered album, a local
    // album whose folder is gone, database files that cannot be made, or an open
    // that failed after its own messages).
    int Open(int kind, int number);
    // Open for a look that writes nothing: the current album is borrowed as by
    // Open, any other is opened only to read (see CdbDatabase::OpenForReading),
    // without its connection row or any flush. -1 where only Open would do;
    // the caller then uses Open.
    int OpenForReading(int kind, int number);
    // Closes and deletes a database opened here; forgets a borrowed one.
    void Close();
    CdbDatabase* GetDatabase() const { return m_pDb; }
    // true while the access borrows the current album's database.
    bool UsesCurrentDesktop() const { return m_pDb && !m_bOwned; }

private:
    bool m_bOwned = false;
    CdbDatabase* m_pDb = nullptr;
};
