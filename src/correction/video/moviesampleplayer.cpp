/*
 * Shows one video in a black widget by passing calls on to a playback object from the media
 * module, whose picture widget covers the whole area. SetFileName comes first: the path it keeps
 * decides whether play, pause and stop do anything. Without the module the path is still stored,
 * the state reads as stopped and the position as 0.
 */
#include "correction/video/moviesampleplayer.h"

#include "platform/video/mediamodule.h"

#include <QPalette>
#include <QUrl>

CMovieSamplePlayer::CMovieSamplePlayer(QWidget* parent)
    : QWidget(parent)
{
    // Black around the picture, as the "before" player shows it.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    if (IMediaModule* module = LoadMediaModule()) {
        m_player = module->CreateWidgetPlayer(this);
        // Hidden until SetFileName gets a path, so that only the black background shows.
        m_player->VideoWidget()->hide();
    }
}

// Defined here because the header only declares the playback type, and the unique_ptr needs the
// full type to delete it.
CMovieSamplePlayer::~CMovieSamplePlayer() = default;

QWidget* CMovieSamplePlayer::VideoWidget() const
{
    return m_player ? m_player->VideoWidget() : nullptr;
}

bool CMovieSamplePlayer::HasFrame() const
{
    return m_player && m_player->HasFrame();
}

void CMovieSamplePlayer::resizeEvent(QResizeEvent*)
{
    if (QWidget* video = VideoWidget())
        video->setGeometry(rect());
}

void CMovieSamplePlayer::SetFileName(const QString& path)
{
    m_path = path;
    if (!m_player)
        return;
    m_player->Stop();
    m_player->SetSource(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
    m_player->VideoWidget()->setGeometry(rect());
    m_player->VideoWidget()->setVisible(!path.isEmpty());
}

void CMovieSamplePlayer::Play()
{
    if (!m_path.isEmpty() && m_player)
        m_player->Play();
}

void CMovieSamplePlayer::Pause()
{
    if (!m_path.isEmpty() && m_player)
        m_player->Pause();
}

void CMovieSamplePlayer::Stop()
{
    if (m_path.isEmpty() || !m_player)
        return;
    // Paused at the beginning: its first picture stays shown.
    m_player->Pause();
    m_player->SetPosition(0);
}

void CMovieSamplePlayer::SetCurrentPosition(double seconds)
{
    // Seconds become whole milliseconds: 1.25 gives 1250, and any smaller fraction is cut off.
    if (m_player)
        m_player->SetPosition(qint64(seconds * 1000.0));
}

double CMovieSamplePlayer::CurrentPosition() const
{
    return m_player ? m_player->Position() * 0.001 : 0.0;
}

int CMovieSamplePlayer::PlayState() const
{
    if (!m_player)
        return IMoviePlayer::Stopped;
    switch (m_player->PlaybackState()) {
    case IMediaPlayback::State::Playing:
        return IMoviePlayer::Playing;
    case IMediaPlayback::State::Paused:
        return IMoviePlayer::Paused;
    default:
        return IMoviePlayer::Stopped;
    }
}
