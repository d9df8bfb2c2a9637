#pragma once
// One Qt Multimedia player, used on the thread that made it: the pictures of a
// frame player go to a video sink and its listener (turned into pictures on
// that thread), a widget player shows them in its own widget.
#include "platform/video/mediamodule.h"

#include <QMediaPlayer>
#include <QPointer>

class QAudioOutput;
class QVideoSink;
class QVideoWidget;

class QtPlayback final : public IMediaPlayback
{
public:
    // Pictures to a sink and its listener; sound to the default output.
    QtPlayback();
    // Pictures in a widget inside `parent`; no sound.
    explicit QtPlayback(QWidget* parent);
    ~QtPlayback() override;

    void SetSource(const QUrl& source) override;
    void SetSourceFile(int descriptor) override;
    void Play() override { m_player.play(); }
    void Pause() override { m_player.pause(); }
    void Stop() override { m_player.stop(); }
    qint64 Position() const override { return m_player.position(); }
    void SetPosition(qint64 milliseconds) override { m_player.setPosition(milliseconds); }
    Status MediaStatus() const override { return StatusOf(m_player.mediaStatus()); }
    State PlaybackState() const override { return StateOf(m_player.playbackState()); }
    float Volume() const override;
    void SetVolume(float volume) override;
    bool Muted() const override;
    void SetMuted(bool muted) override;
    void SetStatusListener(std::function<void(Status)> listener) override
    {
        m_statusListener = std::move(listener);
    }
    void SetFrameListener(std::function<void(const QImage&)> listener) override
    {
        m_frameListener = std::move(listener);
    }
    QWidget* VideoWidget() const override;
    bool HasFrame() const override;

    // The player itself, for one that follows its other signals.
    QMediaPlayer& Player() { return m_player; }

    static Status StatusOf(QMediaPlayer::MediaStatus status);
    static State StateOf(QMediaPlayer::PlaybackState state);

private:
    void connectStatus();
    // Closes the descriptor of the file played, if any.
    void closeFile();

    QMediaPlayer m_player;
    QAudioOutput* m_audio = nullptr;
    QVideoSink* m_sink = nullptr;
    QPointer<QVideoWidget> m_widget;
    int m_descriptor = -1;
    float m_volume = 1.0f;
    bool m_muted = false;
    std::function<void(Status)> m_statusListener;
    std::function<void(const QImage&)> m_frameListener;
};
