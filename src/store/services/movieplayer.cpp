/*
 * Hosts get their player from CreateMoviePlayer, which asks the seam for the factory at each call.
 * The fallback factory builds a player that refuses Open and Play but reports success for closing,
 * stopping and seeking, so a host can run its usual sequence without a special case.
 */
#include "store/services/movieplayer.h"

#include <QWidget>

namespace {

// Without the output layer there is nothing to play with: the window stays empty
// and every movie counts as one that cannot be played.
class EmptyMoviePlayer final : public IMoviePlayer
{
public:
    explicit EmptyMoviePlayer(QWidget* parent)
        : m_window(parent)
    {
        // A child added to a parent that is already visible stays hidden until it is shown.
        m_window.show();
    }
    QWidget* Widget() override { return &m_window; }
    bool Reset() override { return true; }
    bool Open(const QString&, const QString&, bool, bool) override { return false; }
    bool Close() override { return true; }
    bool Play() override { return false; }
    bool Stop() override { return true; }
    bool Pause() override { return true; }
    int GetPlayState() const override { return Stopped; }
    void SetSizeMode(int) override { }
    void ShowControls(int) override { }
    bool SetPosition(qint64) override { return true; }
    double GetPositionSeconds() const override { return 0.0; }
    void SetItemIndexSource(std::function<int()>) override { }
    void SetStateListener(std::function<void(int)>) override { }

private:
    // Held by value although it has a Qt parent: the player must be destroyed before that parent,
    // which would otherwise delete a member.
    QWidget m_window;
};

class EmptyMoviePlayerFactory final : public IMoviePlayerFactory
{
public:
    std::unique_ptr<IMoviePlayer> Create(QWidget* parent) override
    {
        return std::make_unique<EmptyMoviePlayer>(parent);
    }
};

} // namespace

IMoviePlayerFactory& IMoviePlayerFactory::Substitute()
{
    static EmptyMoviePlayerFactory substitute;
    return substitute;
}

std::unique_ptr<IMoviePlayer> CreateMoviePlayer(QWidget* parent)
{
    return Seam<IMoviePlayerFactory>().Create(parent);
}
