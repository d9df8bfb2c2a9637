// The C library's file functions and libjpeg's header read, seen first: this
// program exports its own functions of those names, so that the dynamic linker
// binds the calls of every library to them.
#undef _FORTIFY_SOURCE
#undef _FILE_OFFSET_BITS
#include "diskcalls.h"

#include <QFile>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set last in Start with release and read first in Watching with acquire, so a thread that sees
// true also sees the g_thread written before it.
std::atomic<bool> g_on{false};
pthread_t g_thread{};
// Guards g_folders and g_calls. It is not recursive, so code holding it must have t_inside raised:
// a caught call made under the lock would otherwise come back to Note and lock it again.
std::mutex g_lock;
std::vector<std::string> g_folders;
std::vector<diskcalls::Call> g_calls;
// Calls made by the counting itself are not counted.
thread_local int t_inside = 0;

// The order of the tests matters: g_thread is a plain variable and may be read only after the
// acquire load has given true.
bool Watching()
{
    return g_on.load(std::memory_order_acquire) && t_inside == 0 && pthread_equal(pthread_self(), g_thread);
}

// RTLD_NEXT searches the libraries after this program, so the address found is not the catching
// function itself, which would call itself without end. Each caller keeps the result in a static
// local, so the search runs once per function.
template <class F> F Real(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

std::string FdPath(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    // readlink writes no terminating zero, so the string is built from the length it returns. For
    // a pipe or socket the link reads like "pipe:[123]", which lies under no absolute folder.
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

// Makes the path absolute by text alone: with the working directory /t/a, "b/c" becomes
// "/t/a/b/c". Links and ".." in it are not resolved, so the folders given to Start are compared
// with the spelling the caller used.
std::string AtPath(int dirfd, const char* path)
{
    if (!path)
        return {};
    // A file opened again through its descriptor's entry is that file.
    static constexpr char kOwnDescriptors[] = "/proc/self/fd/";
    if (std::strncmp(path, kOwnDescriptors, sizeof kOwnDescriptors - 1) == 0) {
        char target[4096];
        const ssize_t n = ::readlink(path, target, sizeof target - 1);
        // A target without a leading slash is no file's path; the entry's own name is then
        // returned below, as it is absolute.
        if (n > 0 && target[0] == '/')
            return std::string(target, size_t(n));
    }
    if (path[0] == '/')
        return path;
    std::string base;
    // AT_FDCWD is a marker and not an open descriptor, so it has no entry that FdPath could read.
    if (dirfd == AT_FDCWD) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
            base = cwd;
    } else {
        base = FdPath(dirfd);
    }
    return base + '/' + path;
}

void Note(const char* what, const std::string& path)
{
    // Raised before the lock is taken and lowered after it is released, so nothing done in between
    // can be counted or re-enter.
    ++t_inside;
    {
        const std::lock_guard lock(g_lock);
        // The character after the prefix must be a slash: for the folder "/t/a", "/t/a/x" has '/'
        // at index 4 and is counted, while "/t/ab/x" has 'b' there and is not. A folder must
        // therefore be given without a trailing slash.
        for (const std::string& folder : g_folders)
            if (path == folder
                || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
                    && path[folder.size()] == '/')) {
                g_calls.push_back({what, path});
                // A path under two nested folders is recorded once.
                break;
            }
    }
    --t_inside;
}

void NoteFd(const char* what, int fd)
{
    if (!Watching())
        return;
    // A counter and not a flag, so raising it here and again in Note nests correctly.
    ++t_inside;
    const std::string path = FdPath(fd);
    --t_inside;
    Note(what, path);
}

// Callers run this before the real call, so attempts that fail are counted too, and errno is left
// as the real call set it.
void NotePath(const char* what, int dirfd, const char* path)
{
    if (!Watching())
        return;
    ++t_inside;
    const std::string full = AtPath(dirfd, path);
    --t_inside;
    Note(what, full);
}

bool NeedsMode(int flags)
{
    // O_TMPFILE contains the bits of O_DIRECTORY, so the whole mask is compared; a test for any
    // common bit would take a plain directory open for one that passes a mode.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// Reading an argument that was not passed is undefined, hence the check of the flags first. After
// this the caller may only call va_end on its list.
mode_t ModeOf(int flags, va_list ap)
{
    return NeedsMode(flags) ? mode_t(va_arg(ap, int)) : 0;
}

} // namespace

namespace diskcalls {

void Start(const QStringList& folders)
{
    const std::lock_guard lock(g_lock);
    g_folders.clear();
    // Encoded to the bytes the file functions receive, since Note compares bytes.
    for (const QString& folder : folders)
        g_folders.push_back(QFile::encodeName(folder).toStdString());
    g_calls.clear();
    g_thread = pthread_self();
    g_on.store(true, std::memory_order_release);
}

// The list is moved out, so a second Stop without a Start gives an empty one.
std::vector<Call> Stop()
{
    g_on.store(false, std::memory_order_release);
    const std::lock_guard lock(g_lock);
    return std::exchange(g_calls, {});
}

// Starts a count of its own and so discards one in progress. The result of stat is ignored because
// the attempt is noted before the real call; the folder must be absolute to equal the noted path.
bool SelfTest(const QString& folder)
{
    Start({folder});
    struct stat st {
    };
    (void)::stat(QFile::encodeName(folder).constData(), &st);
    const bool seen = !Stop().empty();
    return seen;
}

} // namespace diskcalls

extern "C" {

int open(const char* path, int flags, ...)
{
    static const auto real = Real<int (*)(const char*, int, ...)>("open");
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeOf(flags, ap);
    va_end(ap);
    NotePath("open", AT_FDCWD, path);
    // The mode is passed on in every case; it is 0 where the flags call for none, and open then
    // ignores it.
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    static const auto real = Real<int (*)(const char*, int, ...)>("open64");
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeOf(flags, ap);
    va_end(ap);
    NotePath("open", AT_FDCWD, path);
    return real(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    static const auto real = Real<int (*)(int, const char*, int, ...)>("openat");
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeOf(flags, ap);
    va_end(ap);
    // A relative path is resolved against dirfd, and the record has the same name as for open.
    NotePath("open", dirfd, path);
    return real(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    static const auto real = Real<int (*)(int, const char*, int, ...)>("openat64");
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeOf(flags, ap);
    va_end(ap);
    NotePath("open", dirfd, path);
    return real(dirfd, path, flags, mode);
}

// glibc's checked form of open, reached by code built with _FORTIFY_SOURCE when it passes no mode,
// so there is no variable argument to fetch.
int __open_2(const char* path, int flags)
{
    static const auto real = Real<int (*)(const char*, int)>("__open_2");
    NotePath("open", AT_FDCWD, path);
    return real(path, flags);
}

int __open64_2(const char* path, int flags)
{
    static const auto real = Real<int (*)(const char*, int)>("__open64_2");
    NotePath("open", AT_FDCWD, path);
    return real(path, flags);
}

int __openat_2(int dirfd, const char* path, int flags)
{
    static const auto real = Real<int (*)(int, const char*, int)>("__openat_2");
    NotePath("open", dirfd, path);
    return real(dirfd, path, flags);
}

int __openat64_2(int dirfd, const char* path, int flags)
{
    static const auto real = Real<int (*)(int, const char*, int)>("__openat64_2");
    NotePath("open", dirfd, path);
    return real(dirfd, path, flags);
}

// noexcept has to agree with glibc's own declaration; open, fopen and write are declared without
// it.
int stat(const char* path, struct stat* st) noexcept
{
    static const auto real = Real<int (*)(const char*, struct stat*)>("stat");
    NotePath("stat", AT_FDCWD, path);
    return real(path, st);
}

int stat64(const char* path, struct stat64* st) noexcept
{
    static const auto real = Real<int (*)(const char*, struct stat64*)>("stat64");
    NotePath("stat", AT_FDCWD, path);
    return real(path, st);
}

// Recorded as "stat" too, so the records do not tell whether a link was followed.
int lstat(const char* path, struct stat* st) noexcept
{
    static const auto real = Real<int (*)(const char*, struct stat*)>("lstat");
    NotePath("stat", AT_FDCWD, path);
    return real(path, st);
}

int lstat64(const char* path, struct stat64* st) noexcept
{
    static const auto real = Real<int (*)(const char*, struct stat64*)>("lstat64");
    NotePath("stat", AT_FDCWD, path);
    return real(path, st);
}

int fstatat(int dirfd, const char* path, struct stat* st, int flags) noexcept
{
    static const auto real = Real<int (*)(int, const char*, struct stat*, int)>("fstatat");
    // Without this test, an empty path on a descriptor of "/t/a/x" would become "/t/a/x/" and
    // count as a look-up under "/t/a".
    if (*path) // an empty path asks about the descriptor itself
        NotePath("stat", dirfd, path);
    return real(dirfd, path, st, flags);
}

int fstatat64(int dirfd, const char* path, struct stat64* st, int flags) noexcept
{
    static const auto real = Real<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    if (*path) // an empty path asks about the descriptor itself
        NotePath("stat", dirfd, path);
    return real(dirfd, path, st, flags);
}

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* buf) noexcept
{
    static const auto real = Real<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    if (*path) // an empty path asks about the descriptor itself
        NotePath("stat", dirfd, path);
    return real(dirfd, path, flags, mask, buf);
}

int access(const char* path, int mode) noexcept
{
    static const auto real = Real<int (*)(const char*, int)>("access");
    NotePath("access", AT_FDCWD, path);
    return real(path, mode);
}

int faccessat(int dirfd, const char* path, int mode, int flags) noexcept
{
    static const auto real = Real<int (*)(int, const char*, int, int)>("faccessat");
    NotePath("access", dirfd, path);
    return real(dirfd, path, mode, flags);
}

DIR* opendir(const char* path)
{
    static const auto real = Real<DIR* (*)(const char*)>("opendir");
    NotePath("opendir", AT_FDCWD, path);
    return real(path);
}

// Only the opening is noted: glibc flushes a stream's buffer through its internal write, which
// does not come through the function below.
FILE* fopen(const char* path, const char* mode)
{
    static const auto real = Real<FILE* (*)(const char*, const char*)>("fopen");
    NotePath("open", AT_FDCWD, path);
    return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    static const auto real = Real<FILE* (*)(const char*, const char*)>("fopen64");
    NotePath("open", AT_FDCWD, path);
    return real(path, mode);
}

// Writes to pipes, sockets and terminals pass here as well; their descriptors' names match no
// folder, so they leave no record.
ssize_t write(int fd, const void* buf, size_t count)
{
    static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    NoteFd("write", fd);
    return real(fd, buf, count);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset)
{
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    NoteFd("write", fd);
    return real(fd, buf, count, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset)
{
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    NoteFd("write", fd);
    return real(fd, buf, count, offset);
}

// fsync and fdatasync share the name "flush", one record for each request.
int fsync(int fd)
{
    static const auto real = Real<int (*)(int)>("fsync");
    NoteFd("flush", fd);
    return real(fd);
}

int fdatasync(int fd)
{
    static const auto real = Real<int (*)(int)>("fdatasync");
    NoteFd("flush", fd);
    return real(fd);
}

// libjpeg's: every JPEG decode starts with it. Its own types are not needed
// here; its first argument is a pointer and its second an int.
int jpeg_read_header(void* cinfo, int requireImage)
{
    static const auto real = Real<int (*)(void*, int)>("jpeg_read_header");
    // Appends directly, since Note would drop an empty path as lying under no folder. A decoder
    // that calls again for the same picture, as one fed in pieces may, is recorded each time.
    if (Watching()) {
        ++t_inside;
        {
            const std::lock_guard lock(g_lock);
            g_calls.push_back({"decode", std::string()});
        }
        --t_inside;
    }
    return real(cinfo, requireImage);
}

} // extern "C"
