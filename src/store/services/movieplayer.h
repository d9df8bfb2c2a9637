#pragma once
// The movie player window as its hosts (the preview pane, the viewer, the video
// correction dialog) use it, without linking the output layer that makes it.
// The output layer registers its factory at start-up; until then (and in tests
// of the lower layers) the substitute makes an empty window that opens nothing.
#include "platform/seams/seams.h"

#include <QString>
#include <functional>
#include <memory>

class CBrowserContext;
class QMenu;
class QWidget;

class IMoviePlayer
{
public:
    // Play states as GetPlayState gives them.
    enum PlayState : int { Stopped = 0, Paused = 1, Playing = 2 };

    virtual ~IMoviePlayer() = default;
    // The player's window, a child of the host.
    virtual QWidget* Widget() = 0;
    // Closes nothing: empties the display and disables the controls.
    virtual bool Reset() = 0;
    // Opens a video or sound file (extension without the dot). Without autoPlay the
    // first picture is shown and the player stays stopped. false when the movie
    // cannot be played; its controls are then disabled.
    virtual bool Open(const QString& path, const QString& extension, bool autoPlay, bool doubleClickPlays)
        = 0;
    // The same, with what reads the file (the probe, the libraries that play
    // it) on a worker: the movie opens, or shows that it cannot, once that is
    // done, and the caller's thread waits for none of it. A later Open,
    // OpenInBackground or Close drops it.
    virtual void OpenInBackground(
        const QString& path, const QString& extension, bool autoPlay, bool doubleClickPlays)
    {
        (void)Open(path, extension, autoPlay, doubleClickPlays);
    }
    // Stops playing and releases the movie file.
    virtual bool Close() = 0;
    // "選択されたファイルが存在しません。" when the file is gone.
    virtual bool Play() = 0;
    virtual bool Stop() = 0;
    virtual bool Pause() = 0;
    virtual int GetPlayState() const = 0;
    // The movie-size preference (0 50 %, 1 100 %, 2 200 %, 3 fit to the window)
    // for the next movie shown.
    virtual void SetSizeMode(int movieSize) = 0;
    // 0 no controls; 1 slider, play, pause, stop and volume; 2 the slider alone.
    virtual void ShowControls(int mode) = 0;
    virtual bool SetPosition(qint64 milliseconds) = 0;
    virtual double GetPositionSeconds() const = 0;
    // The browser's context the host shows its items from, handed in by the
    // host: the entries the item sources name, and what takes the pictures and
    // thumbnails the player makes. Without it the player shows no item of the
    // browser's.
    virtual void SetContext(CBrowserContext* context) { (void)context; }
    // The entry of the context's list the host shows, asked at each Open: the
    // player takes a video without a stored thumbnail for one it cannot play.
    virtual void SetItemIndexSource(std::function<int()> source) = 0;
    // Told whenever the play state changes (a movie that reaches its end stops).
    virtual void SetStateListener(std::function<void(int)> listener) = 0;
    // The item menu of the entry of the context's list at an index, as the host builds
    // it (null: none); a right click on the player opens it for the player's
    // item. Without a source the player has no item menu.
    virtual void SetItemMenuSource(std::function<std::unique_ptr<QMenu>(int index)> source) { (void)source; }
};

class IMoviePlayerFactory
{
public:
    static constexpr const char* kSeamName = "IMoviePlayerFactory";
    static IMoviePlayerFactory& Substitute();
    virtual ~IMoviePlayerFactory() = default;
    // A player window, a visible child of the parent, already Reset.
    virtual std::unique_ptr<IMoviePlayer> Create(QWidget* parent) = 0;
};

// A new player from the registered factory, or an empty one.
std::unique_ptr<IMoviePlayer> CreateMoviePlayer(QWidget* parent);
