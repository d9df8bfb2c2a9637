// The media module: the movie players of the program on Qt Multimedia, made
// for the output and correction layers, which open this library when their
// first player is made.
#include "platform/video/mediamodule.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

namespace {

IMediaPlayback::Status StatusOf(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::NoMedia:
        return IMediaPlayback::Status::NoMedia;
    case QMediaPlayer::LoadingMedia:
        return IMediaPlayback::Status::Loading;
    case QMediaPlayer::LoadedMedia:
        return IMediaPlayback::Status::Loaded;
    case QMediaPlayer::StalledMedia:
        return IMediaPlayback::Status::Stalled;
    case QMediaPlayer::BufferingMedia:
        return IMediaPlayback::Status::Buffering;
    case QMediaPlayer::BufferedMedia:
        return IMediaPlayback::Status::Buffered;
    case QMediaPlayer::EndOfMedia:
        return IMediaPlayback::Status::EndOfMedia;
    default:
        return IMediaPlayback::Status::Invalid;
    }
}

class Playback final : public IMediaPlayback
{
public:
    // Pictures to a sink and its listener; sound to the default output.
    Playback()
        : m_audio(new QAudioOutput(&m_player))
        , m_sink(new QVideoSink(&m_player))
    {
        // Without a sound device the FFmpeg back end of this Qt writes its sound
        // into a sink that is not there: the sound is left out instead, and the
        // movie plays on its own clock.
        if (!QMediaDevices::defaultAudioOutput().isNull())
            m_player.setAudioOutput(m_audio);
        m_player.setVideoSink(m_sink);
        QObject::connect(m_sink, &QVideoSink::videoFrameChanged, &m_player, [this](const QVideoFrame& frame) {
            if (!frame.isValid() || !m_frameListener)
                return;
            m_frameListener(frame.toImage());
        });
        connectStatus();
    }

    // Pictures in a widget inside `parent`; no sound.
    explicit Playback(QWidget* parent)
        : m_widget(new QVideoWidget(parent))
    {
        m_widget->setAspectRatioMode(Qt::KeepAspectRatio);
        m_player.setVideoOutput(m_widget.data());
        connectStatus();
    }

    ~Playback() override
    {
        m_statusListener = nullptr;
        m_frameListener = nullptr;
        m_player.stop();
        m_player.setSource(QUrl());
        delete m_widget.data();
    }

    void SetSource(const QUrl& source) override { m_player.setSource(source); }
    void Play() override { m_player.play(); }
    void Pause() override { m_player.pause(); }
    void Stop() override { m_player.stop(); }
    qint64 Position() const override { return m_player.position(); }
    void SetPosition(qint64 milliseconds) override { m_player.setPosition(milliseconds); }
    Status MediaStatus() const override { return StatusOf(m_player.mediaStatus()); }
    State PlaybackState() const override
    {
        switch (m_player.playbackState()) {
        case QMediaPlayer::PlayingState:
            return State::Playing;
        case QMediaPlayer::PausedState:
            return State::Paused;
        default:
            return State::Stopped;
        }
    }
    float Volume() const override { return m_audio ? m_audio->volume() : m_volume; }
    void SetVolume(float volume) override
    {
        m_volume = volume;
        if (m_audio)
            m_audio->setVolume(volume);
    }
    bool Muted() const override { return m_audio ? m_audio->isMuted() : m_muted; }
    void SetMuted(bool muted) override
    {
        m_muted = muted;
        if (m_audio)
            m_audio->setMuted(muted);
    }
    void SetStatusListener(std::function<void(Status)> listener) override
    {
        m_statusListener = std::move(listener);
    }
    void SetFrameListener(std::function<void(const QImage&)> listener) override
    {
        m_frameListener = std::move(listener);
    }
    QWidget* VideoWidget() const override { return m_widget.data(); }
    bool HasFrame() const override
    {
        if (m_widget)
            return m_widget->videoSink() && m_widget->videoSink()->videoFrame().isValid();
        return m_sink && m_sink->videoFrame().isValid();
    }

private:
    void connectStatus()
    {
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player,
            [this](QMediaPlayer::MediaStatus status) {
                if (m_statusListener)
                    m_statusListener(StatusOf(status));
            });
    }

    QMediaPlayer m_player;
    QAudioOutput* m_audio = nullptr;
    QVideoSink* m_sink = nullptr;
    QPointer<QVideoWidget> m_widget;
    float m_volume = 1.0f;
    bool m_muted = false;
    std::function<void(Status)> m_statusListener;
    std::function<void(const QImage&)> m_frameListener;
};

class MediaModule final : public IMediaModule
{
public:
    std::unique_ptr<IMediaPlayback> CreateFramePlayer() override { return std::make_unique<Playback>(); }
    std::unique_ptr<IMediaPlayback> CreateWidgetPlayer(QWidget* parent) override
    {
        return std::make_unique<Playback>(parent);
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) IMediaModule* OrrindaMediaModule(int version)
{
    static MediaModule module;
    return version == kMediaModuleVersion ? &module : nullptr;
}
