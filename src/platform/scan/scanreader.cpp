/*
 * Reads scanner pages in a separate process and carries them back over a pipe; both sides of the
 * exchange are here. In the program, start() spawns the reader, read() fetches its records one at
 * a time, and finish() ends and reaps it. In the reader, RunScanReader() opens the device, applies
 * the settings and writes a record for each step and page. One pipe carries records, and closing
 * the other is the cancel. WriteRecord() and read() must agree on the record layout byte for byte.
 */
#include "platform/scan/scanreader.h"

#include "platform/scan/sanescanner_p.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace scan_detail {

namespace {

constexpr const char* kReaderFile = "orrinda_scanreader";
constexpr int kDataFd = 3;
// Kind, status and length are packed by hand into 9 bytes, so struct padding plays no part in the
// layout.
constexpr size_t kHeaderBytes = 1 + 4 + 4;
// A page's DIB: the rows, the header and at most a 256-entry palette.
constexpr qint64 kMaxRecordBytes = kMaxScanDibBytes + 40 + 256 * 4;

QMutex g_programMutex;
QString g_programOverride;

qint64 NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void CloseFd(int* fd)
{
    if (*fd >= 0)
        ::close(*fd);
    *fd = -1;
}

// Writes all of it, or ends the reader: nobody is left to read.
void WriteAll(const char* at, size_t bytes)
{
    while (bytes > 0) {
        // A pipe may take fewer bytes than asked, so the loop goes on from where the write
        // stopped.
        const ssize_t n = ::write(kDataFd, at, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ::_exit(1);
        at += n;
        bytes -= size_t(n);
    }
}

void WriteRecord(char kind, SANE_Status status, const QByteArray& data = QByteArray())
{
    char head[kHeaderBytes];
    const qint32 code = qint32(status);
    const quint32 length = quint32(data.size());
    head[0] = kind;
    // Offsets 1 and 5 are unaligned, hence memcpy. A page of 1000 bytes goes out as 'P', status 0
    // in bytes 1 to 4, 1000 in bytes 5 to 8, then the page itself.
    std::memcpy(head + 1, &code, 4);
    std::memcpy(head + 5, &length, 4);
    WriteAll(head, sizeof head);
    WriteAll(data.constData(), size_t(data.size()));
}

// Moves a descriptor above the ones the reader's are placed on, so that placing
// them never overwrites another.
int AboveStandardFds(int fd)
{
    // Takes the lowest free descriptor from 10 up. If that fails, the old one is closed all the
    // same and -1 is returned, which start() checks before it spawns.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return moved;
}

} // namespace

QString ScanReaderProgram()
{
    {
        QMutexLocker lock(&g_programMutex);
        if (!g_programOverride.isEmpty())
            return g_programOverride;
    }
    const QString programDir
        = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    const QString beside = programDir + u'/' + QLatin1String(kReaderFile);
#ifdef ORRINDA_BUILD_PROGRAM_DIR
    if (!QFileInfo(beside).isExecutable())
        return QStringLiteral(ORRINDA_BUILD_PROGRAM_DIR "/") + QLatin1String(kReaderFile);
#endif
    return beside;
}

void SetScanReaderProgram(const QString& path)
{
    QMutexLocker lock(&g_programMutex);
    g_programOverride = path;
}

ScanReaderProcess::~ScanReaderProcess()
{
    finish(0);
}

bool ScanReaderProcess::start(const ReaderRequest& request)
{
    const QByteArray program = QFile::encodeName(ScanReaderProgram());
    if (!QFileInfo(QFile::decodeName(program)).isExecutable())
        return false;
    // Close-on-exec keeps the program's own ends out of the reader. A reader that inherited the
    // write end of its control pipe would get no end of input when cancel() closes it here.
    int data[2], control[2];
    if (::pipe2(data, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(control, O_CLOEXEC) != 0) {
        ::close(data[0]);
        ::close(data[1]);
        return false;
    }
    const int childData = AboveStandardFds(data[1]);
    const int childControl = AboveStandardFds(control[0]);

    const QByteArray device = request.settings.device.toUtf8();
    const QByteArray mode = QByteArray::number(request.settings.mode);
    const QByteArray resolution = QByteArray::number(request.settings.resolution);
    const QByteArray source = request.settings.source.toUtf8();
    const QByteArray feeder = request.feederAllowed ? "1" : "0";
    const QByteArray buffer = QByteArray::number(request.bufferBytes);
    // These pointers lead into the byte arrays above, which must live until posix_spawn() has
    // returned. The order is the one RunScanReader() reads as argv[1] to argv[6].
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(device.constData()),
        const_cast<char*>(mode.constData()), const_cast<char*>(resolution.constData()),
        const_cast<char*>(source.constData()), const_cast<char*>(feeder.constData()),
        const_cast<char*>(buffer.constData()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childControl, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, childData, kDataFd);
    // Its own process group, so that whatever the backend starts ends with it;
    // signals as a new program has them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 makes the child's own pid the group id, which lets finish() address the whole group
    // as -m_pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failed = (childData < 0 || childControl < 0)
        ? EBADF
        : posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The program drops its copies of the reader's ends: with the write end of the data pipe still
    // open here, read() would not see the end of the records.
    if (childData >= 0)
        ::close(childData);
    if (childControl >= 0)
        ::close(childControl);
    if (failed) {
        ::close(data[0]);
        ::close(control[1]);
        return false;
    }
    m_pid = pid;
    m_data = data[0];
    m_control = control[1];
    m_cancelledAt = -1;
    return true;
}

void ScanReaderProcess::cancel()
{
    // fill() calls this on each pass while the flag is raised. The closed descriptor turns later
    // calls into nothing, so the grace period counts from the first.
    if (m_control >= 0) {
        CloseFd(&m_control); // the end of its input tells the reader to stop
        m_cancelledAt = NowMs();
    }
}

bool ScanReaderProcess::fill(char* at, size_t bytes, const std::atomic_bool* cancel)
{
    while (bytes > 0) {
        if (m_data < 0)
            return false;
        if (cancel && cancel->load())
            this->cancel();
        if (m_cancelledAt >= 0 && NowMs() - m_cancelledAt > kCancelGraceMs) {
            // The reader does not stop: it is ended, and whatever it still
            // holds open no longer matters.
            finish(0);
            return false;
        }
        pollfd p{m_data, POLLIN, 0};
        // The 50 ms limit brings the loop back to the cancel flag and the grace period while the
        // reader sends nothing.
        const int ready = ::poll(&p, 1, 50);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(m_data, at, bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        at += n;
        bytes -= size_t(n);
    }
    return true;
}

ScanReaderProcess::ReadResult ScanReaderProcess::read(ReaderRecord* record, const std::atomic_bool* cancel)
{
    char head[kHeaderBytes];
    // The first byte alone tells an end between records from a cut record.
    if (!fill(head, 1, cancel))
        return Ended;
    if (!fill(head + 1, kHeaderBytes - 1, cancel))
        return Broken;
    qint32 code = 0;
    quint32 length = 0;
    std::memcpy(&code, head + 1, 4);
    std::memcpy(&length, head + 5, 4);
    record->kind = head[0];
    record->status = SANE_Status(code);
    record->data.clear();
    switch (record->kind) {
    case 'O':
    case 'A':
    case 'E':
        // These kinds carry a status alone; a length here means the stream is out of step.
        if (length != 0)
            return Broken;
        return Record;
    case 'P':
        if (length == 0 || qint64(length) > kMaxRecordBytes)
            return Broken;
        break;
    default:
        return Broken;
    }
    // Grown as the bytes come, not trusted ahead.
    constexpr qint64 kStep = qint64(16) << 20;
    // A page of 40,000,000 bytes is read in steps of 16,777,216, 16,777,216 and 6,445,568. A wrong
    // length thus costs at most one step of memory beyond what has arrived.
    qint64 got = 0;
    while (got < qint64(length)) {
        const qint64 step = qMin<qint64>(kStep, qint64(length) - got);
        record->data.resize(got + step);
        if (!fill(record->data.data() + got, size_t(step), cancel))
            return Broken;
        got += step;
    }
    return Record;
}

void ScanReaderProcess::finish(int graceMs)
{
    // Closing the control pipe first gives the reader the chance to stop by itself within graceMs.
    // With 0 the loop below looks once and the kill follows.
    cancel();
    if (m_pid > 0) {
        // Waits without reaping, so that the reader's process group cannot be
        // another's until it has been ended.
        const qint64 until = NowMs() + graceMs;
        for (;;) {
            siginfo_t info{};
            if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno != EINTR)
                break;
            if (info.si_pid != 0 || NowMs() >= until)
                break;
            ::usleep(10 * 1000);
        }
        // The reader if it is still there, and whatever the backend started.
        ::kill(-m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
        // With the pid and descriptors at -1, a second finish(), such as the destructor's, has
        // nothing left to do.
        m_pid = -1;
    }
    CloseFd(&m_data);
}

int RunScanReader(int argc, char** argv)
{
    // Without descriptor 3 the records have nowhere to go. Once found, it is made close-on-exec,
    // so that a program started by the backend cannot hold the pipe open after the reader has
    // ended.
    if (argc != 7 || ::fcntl(kDataFd, F_GETFD) < 0) {
        std::fprintf(stderr,
            "usage: %s DEVICE MODE RESOLUTION SOURCE FEEDER BUFFERBYTES (records on descriptor 3)\n",
            argc > 0 ? argv[0] : kReaderFile);
        return 2;
    }
    ::fcntl(kDataFd, F_SETFD, FD_CLOEXEC);
    ScanSettings settings;
    settings.device = QString::fromUtf8(argv[1]);
    settings.mode = std::atoi(argv[2]);
    if (settings.mode < SCAN_MODE_COLOUR || settings.mode > SCAN_MODE_LINEART)
        settings.mode = SCAN_MODE_COLOUR;
    settings.resolution = std::atoi(argv[3]);
    settings.source = QString::fromUtf8(argv[4]);
    const bool feederAllowed = std::strcmp(argv[5], "1") == 0;
    const int bufferBytes = qBound(1024, std::atoi(argv[6]), 4096 * 1024);

    // A byte or the end of the input is the cancel.
    static std::atomic_bool cancel{false};
    // Detached because it may block in read() for the whole scan; _exit() ends it with the
    // process.
    std::thread([] {
        char c = 0;
        while (::read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) { }
        cancel = true;
    }).detach();

    SaneScanner scanner;
    const SANE_Status opened = scanner.open(settings.device);
    // A failed open still exits with 0: the program learns the outcome from the records, and
    // finish() does not look at the exit code.
    WriteRecord('O', opened);
    if (opened != SANE_STATUS_GOOD)
        ::_exit(0);
    const SANE_Status applied = scanner.apply(settings);
    WriteRecord('A', applied);
    if (applied != SANE_STATUS_GOOD) {
        scanner.close();
        ::_exit(0);
    }

    const int dpi = scanner.resolution();
    const bool allPages = feederAllowed && scanner.feedsSheets();
    SANE_Status status = SANE_STATUS_GOOD;
    for (int page = 0;; ++page) {
        std::vector<ScanFrame> frames;
        status = ReadPage(scanner.handle(), cancel, bufferBytes, &frames);
        // With three sheets in the feeder, pages 0 to 2 are sent and the fourth read reports no
        // documents at page 3, which is success. The same status at page 0 means the feeder was
        // empty from the start and stays an error.
        if (status == SANE_STATUS_NO_DOCS && page > 0) {
            status = SANE_STATUS_GOOD; // the feeder is empty: the scan is complete
            break;
        }
        if (status != SANE_STATUS_GOOD)
            break;
        QString error;
        const QByteArray dib = MakePackedDib(frames, dpi, &error);
        if (dib.isEmpty()) {
            std::fprintf(stderr, "scanner page not usable: %s\n", qPrintable(error));
            // The status depends on the wording of MakePackedDib()'s error: a text containing
            // "large" becomes the out-of-memory status, so a change of that wording changes what
            // the program is told.
            status = error.contains(QLatin1String("large")) ? SANE_STATUS_NO_MEM : SANE_STATUS_IO_ERROR;
            break;
        }
        WriteRecord('P', SANE_STATUS_GOOD, dib);
        if (!allPages)
            break;
    }
    // The final status goes out and the pipe is closed before the device is cancelled, so the
    // program has its result even if the backend is slow to let go.
    WriteRecord('E', status);
    ::close(kDataFd);
    // Ends the scan on the device (also after the last page of a feeder) and
    // lets the device go. The process ends without its exit handlers: a
    // backend's cancelled thread may hold locks they would wait for.
    Sane().sane_cancel(scanner.handle());
    scanner.close();
    ::_exit(0);
}

} // namespace scan_detail
