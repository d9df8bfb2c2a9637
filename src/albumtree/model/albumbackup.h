#pragma once
// What the tree's backup, restore and disc commands share: the run of a long
// album command, the album database closed around the backup layer's work, and
// the backup file offered by default.
#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class IBrowserFrame;

// The run of a long album command: the request-busy flag is set for its length,
// and on every way out the focus goes back where it was and the frame serves
// the requests that came meanwhile (which clears the flag; without a frame
// nothing waits, and the flag is cleared).
class AlbumCommandScope
{
public:
    explicit AlbumCommandScope(IBrowserFrame* frame);
    ~AlbumCommandScope();
    AlbumCommandScope(const AlbumCommandScope&) = delete;
    AlbumCommandScope& operator=(const AlbumCommandScope&) = delete;

private:
    IBrowserFrame* m_frame = nullptr;
    QPointer<QWidget> m_focus;
};

// The current album's database closed while the backup layer reads or writes the
// album's files, and opened again with the same user, local database, path and
// journal.
class ClosedAlbumDatabase
{
public:
    ClosedAlbumDatabase();
    ~ClosedAlbumDatabase();
    ClosedAlbumDatabase(const ClosedAlbumDatabase&) = delete;
    ClosedAlbumDatabase& operator=(const ClosedAlbumDatabase&) = delete;

private:
    bool m_wasOpen = false;
    bool m_writeAheadLog = false;
    QString m_localPath;
    QString m_path;
};

// The window the commands' dialogs belong to: the main window, else the tree's
// own top-level window.
QWidget* CommandOwner(QWidget* tree);

// The backup file offered on that day: "%d年%02d月%02d日バックアップ.odb" in the
// user's documents folder, where it stays (the program's work folders are
// emptied at every start).
QString DefaultBackupPath(const QDate& day);
// Tests: the day the backup commands take as today (empty: the clock's).
void SetBackupClockForTests(std::function<QDate()> clock);
