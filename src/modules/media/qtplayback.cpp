/*
 * Wraps one QMediaPlayer in either of two set-ups fixed by the constructor: a sink whose frames go
 * to a listener as images, or a video widget with no audio output. Status changes of both take the
 * same path, translated and handed to the status listener. The object also owns the descriptor of
 * a file it plays, and closes it only after the player has been given another source.
 */
#include "qtplayback.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <unistd.h>

QtPlayback::QtPlayback()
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
        // A sink also reports invalid frames, which hold no picture to convert.
        if (!frame.isValid() || !m_frameListener)
            return;
        m_frameListener(frame.toImage());
    });
    connectStatus();
}

QtPlayback::QtPlayback(QWidget* parent)
    : m_widget(new QVideoWidget(parent))
{
    m_widget->setAspectRatioMode(Qt::KeepAspectRatio);
    m_player.setVideoOutput(m_widget.data());
    connectStatus();
}

QtPlayback::~QtPlayback()
{
    // Stopping and clearing the source can emit signals, so the listeners go first and nobody is
    // called during destruction.
    m_statusListener = nullptr;
    m_frameListener = nullptr;
    m_player.stop();
    m_player.setSource(QUrl());
    closeFile();
    // The parent may have deleted the widget already; the QPointer is then null and this does
    // nothing.
    delete m_widget.data();
}

void QtPlayback::SetSource(const QUrl& source)
{
    m_player.setSource(source);
    // The back end has let go of the file played before.
    closeFile();
}

// Takes ownership of the descriptor; a negative one clears the source. With 12 playing and 15
// passed in, the player is given /proc/self/fd/15, and only then is 12 closed.
void QtPlayback::SetSourceFile(int descriptor)
{
    const int before = m_descriptor;
    m_descriptor = -1;
    m_player.setSource(
        descriptor >= 0 ? QUrl::fromLocalFile(QStringLiteral("/proc/self/fd/%1").arg(descriptor)) : QUrl());
    if (before >= 0)
        ::close(before);
    m_descriptor = descriptor;
}

void QtPlayback::closeFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    // Makes a repeated call harmless, so a number since reused elsewhere is not closed.
    m_descriptor = -1;
}

float QtPlayback::Volume() const
{
    // A widget player has no audio output and just returns the value last set.
    return m_audio ? m_audio->volume() : m_volume;
}

void QtPlayback::SetVolume(float volume)
{
    m_volume = volume;
    if (m_audio)
        m_audio->setVolume(volume);
}

bool QtPlayback::Muted() const
{
    return m_audio ? m_audio->isMuted() : m_muted;
}

void QtPlayback::SetMuted(bool muted)
{
    m_muted = muted;
    if (m_audio)
        m_audio->setMuted(muted);
}

QWidget* QtPlayback::VideoWidget() const
{
    return m_widget.data();
}

bool QtPlayback::HasFrame() const
{
    // Once a widget player's widget is gone, both pointers are null and the answer is false.
    if (m_widget)
        return m_widget->videoSink() && m_widget->videoSink()->videoFrame().isValid();
    return m_sink && m_sink->videoFrame().isValid();
}

void QtPlayback::connectStatus()
{
    QObject::connect(
        &m_player, &QMediaPlayer::mediaStatusChanged, &m_player, [this](QMediaPlayer::MediaStatus status) {
            // Looked up at each change, so the listener can be set or replaced after connecting.
            if (m_statusListener)
                m_statusListener(StatusOf(status));
        });
}

IMediaPlayback::Status QtPlayback::StatusOf(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::NoMedia:
        return Status::NoMedia;
    case QMediaPlayer::LoadingMedia:
        return Status::Loading;
    case QMediaPlayer::LoadedMedia:
        return Status::Loaded;
    case QMediaPlayer::StalledMedia:
        return Status::Stalled;
    case QMediaPlayer::BufferingMedia:
        return Status::Buffering;
    case QMediaPlayer::BufferedMedia:
        return Status::Buffered;
    case QMediaPlayer::EndOfMedia:
        return Status::EndOfMedia;
    default:
        return Status::Invalid;
    }
}

IMediaPlayback::State QtPlayback::StateOf(QMediaPlayer::PlaybackState state)
{
    switch (state) {
    case QMediaPlayer::PlayingState:
        return State::Playing;
    case QMediaPlayer::PausedState:
        return State::Paused;
    default:
        return State::Stopped;
    }
}
