#pragma once
// Handing a file or a document to a program of the desktop without waiting for
// it. A start can succeed and the hand-over still fail: the desktop may have no
// program for the file's kind, or the program may end at once because it cannot
// show a window. The caller hears of both through `failed`, run on the
// window's thread, so that it can tell the user where the file is.
#include <QString>
#include <QStringList>
#include <functional>

class QProcess;

// Starts the program and watches it: `failed` runs when it cannot start, ends
// with a code other than 0, or crashes. The returned process (for a caller that
// wants to see it end) deletes itself once it has ended; a program still
// running when this program quits is left running.
QProcess* StartWatched(const QString& program, const QStringList& arguments, std::function<void()> failed);

// Opens the file with the desktop's program for its kind (xdg-open, which asks
// GNOME, Plasma, Xfce, Cinnamon or MATE in their own way and ends with a code
// other than 0 when none takes the file).
QProcess* OpenWithDesktop(const QString& path, std::function<void()> failed);

// An opener of the caller's own in place of the desktop's (a test's, that
// records the file instead of starting a viewer); none for the desktop's.
void SetDesktopOpener(std::function<void(const QString& path)> opener);
