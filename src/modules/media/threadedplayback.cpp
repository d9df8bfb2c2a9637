#include "threadedplayback.h"

#include "qtplayback.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <mutex>
#include <set>
#include <unistd.h>

namespace {

// How long the end of the application waits for a player still opening a
// movie, and for the back end's thread.
constexpr unsigned long kExitWaitMs = 10000;

class PlayerThread;

// The player threads there are. Only the thread that makes the players (the
// window's) reads and changes it; never freed, so that a thread object that
// outlives the statics still finds it.
std::set<PlayerThread*>& Threads()
{
    static auto* threads = new std::set<PlayerThread*>;
    return *threads;
}

class PlayerThread final : public QThread
{
public:
    PlayerThread()
    {
        setObjectName(QStringLiteral("movie player"));
        Threads().insert(this);
    }
    ~PlayerThread() override { Threads().erase(this); }
};

QThread* g_homeThread = nullptr;
QObject* g_home = nullptr;
std::atomic<bool> g_backEndMade{false};

// At the application's end: the players' threads finish what they were doing
// and end, then the back end's thread.
void FinishMediaThreads()
{
    for (PlayerThread* thread : std::set<PlayerThread*>(Threads()))
        if (thread->wait(kExitWaitMs))
            delete thread;
    if (g_homeThread) {
        g_home->deleteLater();
        g_homeThread->quit();
        if (g_homeThread->wait(kExitWaitMs))
            delete g_homeThread;
        g_homeThread = nullptr;
        g_home = nullptr;
    }
}

// An object on the thread of Qt's media back end, made at the first call.
QObject* MediaHome()
{
    if (!g_home) {
        g_homeThread = new QThread;
        g_homeThread->setObjectName(QStringLiteral("media back end"));
        g_homeThread->start();
        g_home = new QObject;
        g_home->moveToThread(g_homeThread);
        qAddPostRoutine(FinishMediaThreads);
    }
    return g_home;
}

// Makes Qt's media back end on its own thread, once; a player's thread waits
// for it there (the window's thread never does).
void MakeBackEnd(QObject* home)
{
    if (g_backEndMade.load(std::memory_order_acquire))
        return;
    QMetaObject::invokeMethod(
        home,
        [] {
            // The back end, its formats and its device list.
            (void)QMediaFormat().supportedFileFormats(QMediaFormat::Decode);
            (void)QMediaDevices::audioOutputs();
        },
        Qt::BlockingQueuedConnection);
    g_backEndMade.store(true, std::memory_order_release);
}

// Where the two threads meet: the player's thread tells the other side through
// the receiver while there is one, and leaves its newest picture here. Every
// member is under the lock.
struct Link {
    std::mutex lock;
    QObject* receiver = nullptr;
    QImage frame;
    quint64 frameSource = 0;
    bool framePosted = false;
};

// The player's side, on its thread: made there with the player's first
// command and deleted there, after every command sent before, when the other
// side goes.
class PlayerHost final : public QObject
{
public:
    std::unique_ptr<QtPlayback> playback;
    // The number of the source set last, and how many commands were done.
    quint64 source = 0;
    quint64 done = 0;
};

// A descriptor owned by a command on its way: closed unless taken.
struct OwnedDescriptor {
    int fd = -1;
    explicit OwnedDescriptor(int d)
        : fd(d)
    {
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    ~OwnedDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int take() { return std::exchange(fd, -1); }
};

class ThreadedPlayback final : public IMediaPlayback
{
public:
    ThreadedPlayback();
    ~ThreadedPlayback() override;

    void SetSource(const QUrl& source) override;
    void SetSourceFile(int descriptor) override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    qint64 Position() const override { return m_position; }
    void SetPosition(qint64 milliseconds) override;
    Status MediaStatus() const override { return m_status; }
    State PlaybackState() const override { return m_state; }
    float Volume() const override { return m_volume; }
    void SetVolume(float volume) override;
    bool Muted() const override { return m_muted; }
    void SetMuted(bool muted) override;
    void SetStatusListener(std::function<void(Status)> listener) override
    {
        m_statusListener = std::move(listener);
    }
    void SetFrameListener(std::function<void(const QImage&)> listener) override
    {
        m_frameListener = std::move(listener);
    }
    QWidget* VideoWidget() const override { return nullptr; }
    bool HasFrame() const override { return m_hasFrame; }

private:
    // Runs `command` on the player's thread, after the ones sent before.
    void Send(std::function<void(QtPlayback&)> command);
    // A new source: what was told of the one before no longer counts.
    void NewSource(bool loading);
    // What the player's thread told, on this side.
    void OnStatus(quint64 source, Status status);
    void OnState(quint64 source, quint64 done, State state);
    void OnPosition(quint64 source, quint64 done, qint64 position);
    void TakeFrame();

    std::shared_ptr<Link> m_link = std::make_shared<Link>();
    // Stands for this side in the link: the calls queued to it are dropped
    // with it.
    QObject* m_receiver = nullptr;
    PlayerHost* m_host = nullptr;

    quint64 m_source = 0;
    quint64 m_sent = 0;
    Status m_status = Status::NoMedia;
    State m_state = State::Stopped;
    qint64 m_position = 0;
    float m_volume = 1.0f;
    bool m_muted = false;
    bool m_hasFrame = false;
    std::function<void(Status)> m_statusListener;
    std::function<void(const QImage&)> m_frameListener;
};

// Queues `call` to the other side, if it is still there.
void Tell(Link& link, std::function<void()> call)
{
    const std::lock_guard guard(link.lock);
    if (link.receiver)
        QMetaObject::invokeMethod(link.receiver, std::move(call), Qt::QueuedConnection);
}

ThreadedPlayback::ThreadedPlayback()
{
    QObject* home = MediaHome();
    auto* thread = new PlayerThread;
    m_host = new PlayerHost;
    m_host->moveToThread(thread);
    // The player gone on its thread, the thread ends, and its object goes
    // on this one.
    QObject::connect(m_host, &QObject::destroyed, thread, &QThread::quit, Qt::DirectConnection);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_receiver = new QObject;
    m_link->receiver = m_receiver;
    thread->start();

    QMetaObject::invokeMethod(
        m_host,
        [host = m_host, link = m_link, self = this, home] {
            MakeBackEnd(home);
            host->playback = std::make_unique<QtPlayback>();
            QtPlayback& playback = *host->playback;
            playback.SetStatusListener([host, link, self](Status status) {
                Tell(*link, [self, source = host->source, status] { self->OnStatus(source, status); });
            });
            playback.SetFrameListener([host, link, self](const QImage& frame) {
                // Only the newest picture waits for the other side: one that
                // falls behind skips pictures instead of queueing them.
                const std::lock_guard guard(link->lock);
                link->frame = frame;
                link->frameSource = host->source;
                if (!link->framePosted && link->receiver) {
                    link->framePosted = true;
                    QMetaObject::invokeMethod(
                        link->receiver, [self] { self->TakeFrame(); }, Qt::QueuedConnection);
                }
            });
            QObject::connect(&playback.Player(), &QMediaPlayer::playbackStateChanged, host,
                [host, link, self](QMediaPlayer::PlaybackState state) {
                    Tell(*link, [self, source = host->source, done = host->done, state] {
                        self->OnState(source, done, QtPlayback::StateOf(state));
                    });
                });
            QObject::connect(&playback.Player(), &QMediaPlayer::positionChanged, host,
                [host, link, self](qint64 position) {
                    Tell(*link, [self, source = host->source, done = host->done, position] {
                        self->OnPosition(source, done, position);
                    });
                });
        },
        Qt::QueuedConnection);
}

ThreadedPlayback::~ThreadedPlayback()
{
    m_statusListener = nullptr;
    m_frameListener = nullptr;
    {
        const std::lock_guard guard(m_link->lock);
        m_link->receiver = nullptr;
    }
    delete m_receiver;
    // The player stops and lets go of its file on its own thread once it has
    // done what it was asked before (an open that takes long ends there); this
    // side waits for none of it.
    m_host->deleteLater();
}

void ThreadedPlayback::Send(std::function<void(QtPlayback&)> command)
{
    ++m_sent;
    QMetaObject::invokeMethod(
        m_host,
        [host = m_host, command = std::move(command)] {
            if (host->playback)
                command(*host->playback);
            ++host->done;
        },
        Qt::QueuedConnection);
}

void ThreadedPlayback::NewSource(bool loading)
{
    ++m_source;
    m_status = loading ? Status::Loading : Status::NoMedia;
    m_state = State::Stopped;
    m_position = 0;
    m_hasFrame = false;
}

void ThreadedPlayback::SetSource(const QUrl& source)
{
    NewSource(!source.isEmpty());
    ++m_sent;
    QMetaObject::invokeMethod(
        m_host,
        [host = m_host, number = m_source, source] {
            host->source = number;
            if (host->playback)
                host->playback->SetSource(source);
            ++host->done;
        },
        Qt::QueuedConnection);
}

void ThreadedPlayback::SetSourceFile(int descriptor)
{
    NewSource(descriptor >= 0);
    ++m_sent;
    QMetaObject::invokeMethod(
        m_host,
        [host = m_host, number = m_source, file = std::make_shared<OwnedDescriptor>(descriptor)] {
            host->source = number;
            if (host->playback)
                host->playback->SetSourceFile(file->take());
            ++host->done;
        },
        Qt::QueuedConnection);
}

void ThreadedPlayback::Play()
{
    m_state = State::Playing;
    Send([](QtPlayback& p) { p.Play(); });
}

void ThreadedPlayback::Pause()
{
    m_state = State::Paused;
    Send([](QtPlayback& p) { p.Pause(); });
}

void ThreadedPlayback::Stop()
{
    m_state = State::Stopped;
    m_position = 0;
    Send([](QtPlayback& p) { p.Stop(); });
}

void ThreadedPlayback::SetPosition(qint64 milliseconds)
{
    m_position = milliseconds;
    Send([milliseconds](QtPlayback& p) { p.SetPosition(milliseconds); });
}

void ThreadedPlayback::SetVolume(float volume)
{
    m_volume = volume;
    Send([volume](QtPlayback& p) { p.SetVolume(volume); });
}

void ThreadedPlayback::SetMuted(bool muted)
{
    m_muted = muted;
    Send([muted](QtPlayback& p) { p.SetMuted(muted); });
}

void ThreadedPlayback::OnStatus(quint64 source, Status status)
{
    if (source != m_source)
        return;
    m_status = status;
    if (m_statusListener)
        m_statusListener(status);
}

void ThreadedPlayback::OnState(quint64 source, quint64 done, State state)
{
    // Told before the player had done all it was asked: what was asked since
    // stands.
    if (source == m_source && done == m_sent)
        m_state = state;
}

void ThreadedPlayback::OnPosition(quint64 source, quint64 done, qint64 position)
{
    if (source == m_source && done == m_sent)
        m_position = position;
}

void ThreadedPlayback::TakeFrame()
{
    QImage frame;
    quint64 source = 0;
    {
        const std::lock_guard guard(m_link->lock);
        frame = std::exchange(m_link->frame, QImage());
        source = m_link->frameSource;
        m_link->framePosted = false;
    }
    if (source != m_source || frame.isNull())
        return;
    m_hasFrame = true;
    if (m_frameListener)
        m_frameListener(frame);
}

} // namespace

std::unique_ptr<IMediaPlayback> CreateThreadedFramePlayer()
{
    return std::make_unique<ThreadedPlayback>();
}

int FramePlayerThreadCount()
{
    return int(Threads().size());
}
