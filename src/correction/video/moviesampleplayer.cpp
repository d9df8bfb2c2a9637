#include "correction/video/moviesampleplayer.h"

#include <QMediaPlayer>
#include <QPalette>
#include <QUrl>
#include <QVideoWidget>

CMovieSamplePlayer::CMovieSamplePlayer(QWidget* parent)
    : QWidget(parent)
    , m_player(new QMediaPlayer(this))
    , m_video(new QVideoWidget(this))
{
    // Black around the picture, as the "before" player shows it.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    m_video->setAspectRatioMode(Qt::KeepAspectRatio);
    m_player->setVideoOutput(m_video);
    m_video->hide();
}

CMovieSamplePlayer::~CMovieSamplePlayer()
{
    m_player->stop();
    m_player->setSource(QUrl());
}

void CMovieSamplePlayer::resizeEvent(QResizeEvent*)
{
    m_video->setGeometry(rect());
}

void CMovieSamplePlayer::SetFileName(const QString& path)
{
    m_player->stop();
    m_path = path;
    m_player->setSource(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
    m_video->setGeometry(rect());
    m_video->setVisible(!path.isEmpty());
}

void CMovieSamplePlayer::Play()
{
    if (!m_path.isEmpty())
        m_player->play();
}

void CMovieSamplePlayer::Pause()
{
    if (!m_path.isEmpty())
        m_player->pause();
}

void CMovieSamplePlayer::Stop()
{
    if (m_path.isEmpty())
        return;
    // Paused at the beginning: its first picture stays shown.
    m_player->pause();
    m_player->setPosition(0);
}

void CMovieSamplePlayer::SetCurrentPosition(double seconds)
{
    m_player->setPosition(qint64(seconds * 1000.0));
}

double CMovieSamplePlayer::CurrentPosition() const
{
    return m_player->position() * 0.001;
}

int CMovieSamplePlayer::PlayState() const
{
    switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState:
        return IMoviePlayer::Playing;
    case QMediaPlayer::PausedState:
        return IMoviePlayer::Paused;
    default:
        return IMoviePlayer::Stopped;
    }
}
