#pragma once
// Makes the movie player windows that the lower layers' hosts ask for.
#include "store/services/movieplayer.h"

class MoviePlayerFactory final : public IMoviePlayerFactory
{
public:
    std::unique_ptr<IMoviePlayer> Create(QWidget* parent) override;
};
