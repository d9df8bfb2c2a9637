#pragma once
// The program's own camera watch: while it runs, a change of the mount table
// (the kernel tells of each) has the mounted volumes looked at, and a camera or
// card that appears (a removable volume with a camera folder "DCIM") is handed
// to the card import. Nothing is read while no volume comes or goes. It stands
// in for the maker's camera-watch tool when that is not installed, so that the
// navigator's "connect the camera" branch is the one a user meets. It lives as
// long as the program.
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class CMountWatch;

class CCameraWatch : public QObject
{
    Q_OBJECT
public:
    static CCameraWatch& Instance();
    ~CCameraWatch() override;

    bool IsRunning() const { return m_watch != nullptr; }
    // Starts watching from the cards mounted now: only a card that comes
    // after is handed over. A watch that runs takes the new receiver.
    void Start(std::function<void(const QStringList& cards)> onCard);
    void Stop();
    // One look at the volumes (on each change of the mount table); the cards
    // new since the last look go to the receiver, the watch paused while it
    // works.
    void Poll();

private:
    CCameraWatch();
    std::unique_ptr<CMountWatch> m_watch;
    QStringList m_known;
    std::function<void(const QStringList&)> m_onCard;
    bool m_busy = false;
};
