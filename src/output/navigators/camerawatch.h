#pragma once
// The program's own camera watch: while it runs, the mounted volumes are
// looked at every two seconds, and a camera or card that appears (a removable
// volume with a camera folder "DCIM") is handed to the card import. It stands
// in for the maker's camera-watch tool when that is not installed, so that the
// navigator's "connect the camera" branch is the one a user meets. It lives as
// long as the program.
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

class CCameraWatch : public QObject
{
    Q_OBJECT
public:
    static CCameraWatch& Instance();

    bool IsRunning() const { return m_timer.isActive(); }
    // Starts watching from the cards mounted now: only a card that comes
    // after is handed over. A watch that runs takes the new receiver.
    void Start(std::function<void(const QStringList& cards)> onCard);
    void Stop();
    // One look at the volumes (the timer's); the cards new since the last look
    // go to the receiver, the watch paused while it works.
    void Poll();

    static constexpr int kIntervalMs = 2000;

private:
    CCameraWatch();
    QTimer m_timer;
    QStringList m_known;
    std::function<void(const QStringList&)> m_onCard;
    bool m_busy = false;
};
