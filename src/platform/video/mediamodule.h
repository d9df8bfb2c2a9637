#pragma once
// Qt Multimedia behind a narrow interface of our own. Its libraries and their
// sound and video back ends cost every start of the program, while only the
// movie players use them; they therefore live in a module of ours
// (liborrinda_media.so) that is opened when the first player is made. Only
// Qt's core, picture and widget types cross the interface, and its classes
// are abstract with no code of their own, so the module needs nothing from the
// program.
#include <QImage>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QWidget;

// One media player, used from the thread that made it.
class IMediaPlayback
{
public:
    enum class Status { NoMedia, Loading, Loaded, Stalled, Buffering, Buffered, EndOfMedia, Invalid };
    enum class State { Stopped, Playing, Paused };

    virtual ~IMediaPlayback() = default;
    virtual void SetSource(const QUrl& source) = 0;
    // Plays the file open as `descriptor`, which the player owns from here
    // on: it is closed when the source changes or the player goes. The back
    // end opens it through the descriptor's entry, which names that very file
    // whatever characters its name holds.
    virtual void SetSourceFile(int descriptor) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual qint64 Position() const = 0;
    virtual void SetPosition(qint64 milliseconds) = 0;
    virtual Status MediaStatus() const = 0;
    virtual State PlaybackState() const = 0;
    // The sound's level (0 to 1) and muting; a player without sound keeps them.
    virtual float Volume() const = 0;
    virtual void SetVolume(float volume) = 0;
    virtual bool Muted() const = 0;
    virtual void SetMuted(bool muted) = 0;
    // Told of every change of the media's status.
    virtual void SetStatusListener(std::function<void(Status)> listener) = 0;
    // Told of every valid picture the player shows (players without a widget).
    virtual void SetFrameListener(std::function<void(const QImage&)> listener) = 0;
    // The player's own picture widget; null for a player without one.
    virtual QWidget* VideoWidget() const = 0;
    // Whether the widget shows a picture now.
    virtual bool HasFrame() const = 0;
};

class IMediaModule
{
public:
    virtual ~IMediaModule() = default;
    // A player whose pictures go to its frame listener and whose sound goes to
    // the default output when the machine has one (without one it plays on its
    // own clock, silent). It reads, decodes and plays on a thread of its own:
    // every call returns at once, what it answers is what it last told, and its
    // listeners are told on the thread that made it. Its end returns at once
    // too: the player finishes what it was doing (a slow open) on its thread,
    // which then ends.
    virtual std::unique_ptr<IMediaPlayback> CreateFramePlayer() = 0;
    // A silent player showing its pictures in its own widget inside `parent`,
    // keeping their aspect ratio.
    virtual std::unique_ptr<IMediaPlayback> CreateWidgetPlayer(QWidget* parent) = 0;
    // How many threads of frame players are there, ended players' threads
    // that have not finished yet among them.
    virtual int FramePlayerThreads() const = 0;
};

// The module's one entry point, by this name, and the interface's version it
// is asked for: a module of another version answers null.
inline constexpr const char* kMediaModuleFile = "liborrinda_media.so";
inline constexpr const char* kMediaModuleEntry = "OrrindaMediaModule";
inline constexpr int kMediaModuleVersion = 2;
using MediaModuleEntry = IMediaModule* (*)(int version);

// The module, opened at the first call; null when it cannot be loaded, with
// the reason in *error (reported once on the error output as well).
IMediaModule* LoadMediaModule(QString* error = nullptr);
// Loads the module, the media libraries and the back end's plug-in ahead of
// the first player, on any thread: true when the module is loaded. Quiet: a
// module that cannot be loaded is reported by LoadMediaModule.
bool LoadMediaModuleAhead();
