#pragma once
// Which threads hand Qt's media players their movies: QMediaPlayer::setSource,
// where Qt's media back end opens and probes the movie it is given on the
// calling thread, is caught by a function of the same name that this program
// exports and the dynamic linker binds every library's calls to (the media
// module's among them); it notes the call and calls Qt's own.
#include <QUrl>
#include <vector>

namespace mediacalls {

struct SourceCall {
    QUrl source;
    bool onCountingThread = false; // made by the thread that started the count
};

// Starts noting every call, on any thread; the calling thread is the one
// calls are told apart by.
void Start();
// Stops and gives the calls noted, in order.
std::vector<SourceCall> Stop();

} // namespace mediacalls
