/*
 * Each new player is put into its empty state, buttons disabled, before it is shown.
 */
#include "output/movieplayer/movieplayerfactory.h"

#include "output/movieplayer/movieplayerwnd.h"

std::unique_ptr<IMoviePlayer> MoviePlayerFactory::Create(QWidget* parent)
{
    auto player = std::make_unique<CMoviePlayerWnd>(parent);
    player->Reset();
    player->show();
    return player;
}
