#pragma once
// The frame player on a thread of its own. Qt's media back end reads and
// probes a movie on the thread that owns its player when it is handed the
// movie, and loads its libraries and devices when the first player is made:
// on the window's thread that held the window for a good part of a second.
// Here the player (with its sound output and video sink) is made, handed its
// movies and told what to do on its own thread, with its own event loop; the
// thread that made it gets its pictures, its status and its position by
// queued calls and answers from what it was told last.
//
// Qt's back end itself (its device list and the watchers it keeps) is made
// once for the process on a thread that lives as long as the application, so
// that no part of it belongs to a player's thread that ends.
#include "platform/video/mediamodule.h"

#include <memory>

// A frame player as IMediaModule::CreateFramePlayer describes it. Made and
// used on one thread with an event loop (the window's).
std::unique_ptr<IMediaPlayback> CreateThreadedFramePlayer();

// How many player threads are there, the ones still finishing for ended
// players among them. On the thread that makes the players.
int FramePlayerThreadCount();
