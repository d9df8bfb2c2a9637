#pragma once
// The "after" player of the video correction dialog: a plain media player in a
// frame, driven by its file name, position, play, pause and stop, with no
// controls of its own. A cleared player (no file) shows nothing. It plays no
// sound: the sample's sound is the video's own, which the "before" player
// already plays in step.
#include "store/services/movieplayer.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class IMediaPlayback;

class IMovieSample
{
public:
    virtual ~IMovieSample() = default;
    virtual QWidget* Widget() = 0;
    // The file played; "" closes it and hides the picture.
    virtual void SetFileName(const QString& path) = 0;
    virtual QString FileName() const = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // Stops and goes back to the beginning, whose picture stays shown.
    virtual void Stop() = 0;
    virtual void SetCurrentPosition(double seconds) = 0;
    virtual double CurrentPosition() const = 0;
    // IMoviePlayer's play states.
    virtual int PlayState() const = 0;
};

// Makes the player inside the frame given.
using MovieSampleMaker = std::function<std::unique_ptr<IMovieSample>(QWidget* frame)>;

class CMovieSamplePlayer : public QWidget, public IMovieSample
{
    Q_OBJECT
public:
    explicit CMovieSamplePlayer(QWidget* parent = nullptr);
    ~CMovieSamplePlayer() override;

    QWidget* Widget() override { return this; }
    void SetFileName(const QString& path) override;
    QString FileName() const override { return m_path; }
    void Play() override;
    void Pause() override;
    void Stop() override;
    void SetCurrentPosition(double seconds) override;
    double CurrentPosition() const override;
    int PlayState() const override;

    // The media module's picture widget (null without the module), and whether
    // it shows a picture now.
    QWidget* VideoWidget() const;
    bool HasFrame() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Null when the media module cannot be loaded: the player then shows
    // nothing.
    std::unique_ptr<IMediaPlayback> m_player;
    QString m_path;
};
