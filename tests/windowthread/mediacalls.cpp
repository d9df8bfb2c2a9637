// Qt's QMediaPlayer::setSource, seen first: this program exports its own
// function of that name, so that the dynamic linker binds the media module's
// calls to it.
#include "mediacalls.h"

#include <QMediaPlayer>
#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>

namespace {

std::atomic<bool> g_on{false};
pthread_t g_thread{};
std::mutex g_lock;
std::vector<mediacalls::SourceCall> g_calls;

using SetSource = void (*)(QMediaPlayer*, const QUrl&);

// Qt's own function, from Qt's library, which the media module has loaded by
// the time a player is handed a movie.
SetSource QtSetSource()
{
    static const SetSource real = [] {
        void* library = ::dlopen("libQt6Multimedia.so.6", RTLD_NOW | RTLD_NOLOAD);
        void* address = ::dlsym(library ? library : RTLD_NEXT, "_ZN12QMediaPlayer9setSourceERK4QUrl");
        return reinterpret_cast<SetSource>(address);
    }();
    return real;
}

} // namespace

namespace mediacalls {

void Start()
{
    const std::lock_guard lock(g_lock);
    g_calls.clear();
    g_thread = pthread_self();
    g_on.store(true, std::memory_order_release);
}

std::vector<SourceCall> Stop()
{
    g_on.store(false, std::memory_order_release);
    const std::lock_guard lock(g_lock);
    return std::exchange(g_calls, {});
}

} // namespace mediacalls

void QMediaPlayer::setSource(const QUrl& source)
{
    if (g_on.load(std::memory_order_acquire)) {
        const std::lock_guard lock(g_lock);
        g_calls.push_back({source, pthread_equal(pthread_self(), g_thread) != 0});
    }
    if (const SetSource real = QtSetSource())
        real(this, source);
}
