#pragma once
// What the player needs to know of a movie before it plays: whether the file
// can be read as one, how long it runs and its picture's natural size.
#include <QSize>
#include <QString>

struct MovieProbe {
    double durationSeconds = 0.0;
    QSize naturalSize; // empty for a sound file
};

// false when the file cannot be opened or holds no stream that can be decoded.
bool ProbeMovie(const QString& path, MovieProbe& probe);
