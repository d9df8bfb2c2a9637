#pragma once
// Qt Multimedia plays the program's movies through its FFmpeg back end: it reads
// every kind the frame grabber reads, and Qt's other back end needs a set of
// GStreamer plugins a machine may lack. A user's own choice in the environment
// stays.
#include <QByteArray>

inline constexpr const char* kMediaBackendVariable = "QT_MEDIA_BACKEND";

// Sets QT_MEDIA_BACKEND to "ffmpeg" unless it is set already (an empty value
// counts as unset); before the first media object is made. The value in force
// afterwards.
QByteArray UseDefaultMediaBackend();
