// lockpeek: the companion that shows an encrypted item with the desktop's
// program for its kind of file.
//
//   lockpeek <encrypted file> <work folder>/      password on standard input
//
// The password comes on the first line of standard input, never on the command
// line, which every process can read. The file is decrypted into a folder of its
// own (0700) in the program's work folder, the copy readable by the user alone
// (0600), and handed to the desktop's opener. The copy goes again once the
// program that opened it has closed it (or, when nothing opens it, after a
// while); copies that a companion could not remove (it was ended, the session
// went) are removed at the next start of a companion, and the main program
// empties its work folder when it closes.
//
// Exit codes: 0 shown and removed; 1 wrong password or a file that cannot be
// decrypted; 2 wrong arguments; 3 the copy could not be made or opened.
#include "pipeline/crypto/encryptfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kFolderPrefix = QStringLiteral("lockpeek-");
// A copy nobody opens is removed after this long.
constexpr int kUnopenedMs = 120000;
// After the last close the copy stays this long, for programs that open a file
// again (a viewer reloading it).
constexpr int kAfterCloseMs = 3000;

// Folders of earlier companions whose process is gone: "lockpeek-<pid>-…".
void removeLeftovers(const QString& workFolder)
{
    const QDir dir(workFolder);
    const QStringList names
        = dir.entryList({kFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : names) {
        const QString rest = name.mid(kFolderPrefix.size());
        bool ok = false;
        const qint64 pid = rest.section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        if (ok && pid > 0 && pid != QCoreApplication::applicationPid()
            && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
            continue; // another companion still shows its copy
        const QFileInfo info(dir.filePath(name));
        // Only our own folders, never through a link.
        if (info.isSymLink() || info.ownerId() != ::getuid())
            continue;
        QDir(info.filePath()).removeRecursively();
    }
}

std::string readPassword()
{
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Waits until the programs that opened the copy have closed it again, or until
// nothing opened it for a long while.
void waitUntilClosed(int watch, int notify)
{
    int open = 0;
    bool seen = false;
    QElapsedTimer sinceChange;
    sinceChange.start();
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const int limit = seen ? (open > 0 ? -1 : kAfterCloseMs) : kUnopenedMs;
        const qint64 left = limit < 0 ? -1 : qMax<qint64>(0, limit - sinceChange.elapsed());
        if (left == 0)
            return;
        pollfd p{notify, POLLIN, 0};
        const int r = ::poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return; // the time is up (or the watch failed: nothing more to wait for)
        const ssize_t n = ::read(notify, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->wd == watch) {
                if (e->mask & IN_OPEN) {
                    ++open;
                    seen = true;
                }
                if (e->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE))
                    open = qMax(0, open - 1);
                if (e->mask & (IN_DELETE_SELF | IN_IGNORED))
                    return;
            }
            at += qsizetype(sizeof(inotify_event)) + e->len;
        }
        sinceChange.restart();
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        std::cerr << "usage: lockpeek FILE WORKFOLDER/ (password on standard input)\n";
        return 2;
    }
    const QString source = args.at(0);
    const QString workFolder = QDir::cleanPath(args.at(1));
    if (!QFileInfo(workFolder).isDir()) {
        std::cerr << "lockpeek: no work folder\n";
        return 2;
    }
    ::umask(077);
    removeLeftovers(workFolder);

    std::string password = readPassword();
    QString passwordText = QString::fromStdString(password);
    std::fill(password.begin(), password.end(), '\0');

    QByteArray pattern = QFile::encodeName(workFolder + u'/' + kFolderPrefix
        + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(pattern.data())) {
        std::cerr << "lockpeek: cannot make a folder in the work folder\n";
        return 3;
    }
    const QString folder = QFile::decodeName(pattern);
    const QString copy = folder + u'/' + QFileInfo(source).fileName();
    const int result = EncryptImageFile(source, copy, passwordText, true, false);
    passwordText.fill(QChar(0));
    if (result != 0) {
        QDir(folder).removeRecursively();
        std::cerr << "lockpeek: cannot decrypt (" << result << ")\n";
        return result == 9 || result == 6 ? 1 : 3;
    }
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Watched before the opener runs, so that its first open is seen.
    const int notify = ::inotify_init1(IN_CLOEXEC);
    const int watch = notify >= 0 ? ::inotify_add_watch(notify, QFile::encodeName(copy).constData(),
                          IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_DELETE_SELF)
                                  : -1;
    QProcess opener;
    opener.start(QStringLiteral("xdg-open"), {copy});
    const bool started = opener.waitForStarted(10000);
    if (started)
        opener.waitForFinished(-1);
    if (!started || opener.exitStatus() != QProcess::NormalExit || opener.exitCode() != 0) {
        if (notify >= 0)
            ::close(notify);
        QDir(folder).removeRecursively();
        std::cerr << "lockpeek: the desktop has no program for this file\n";
        return 3;
    }
    if (watch >= 0)
        waitUntilClosed(watch, notify);
    else
        QThread::msleep(kUnopenedMs); // no watch: the copy stays a while, then goes
    if (notify >= 0)
        ::close(notify);
    QDir(folder).removeRecursively();
    return 0;
}
