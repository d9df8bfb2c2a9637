#pragma once
// The rotation command's progress: the frame held modal, the copy-progress
// dialog naming each picture and taking a cancel, a video's own conversion bar,
// and the messages once the run is over. The files and rows are the rotation
// operation's; its changes go back to the caller, which gives them to the shown
// items so that every view follows.
#include "browser/operations/itemchanges.h"

#include <functional>

class IBrowserFrame;
class IMoviePlayer;

class CItemRotation
{
public:
    // player: the preview's movie player, asked for only when a video is turned
    // (it lets go of the file first); may return null.
    CItemRotation(IBrowserFrame& frame, std::function<IMoviePlayer*()> player);

    // Turns the items by 90, 180 or 270 degrees clockwise.
    ItemChanges Run(int angle, const QList<qint32>& itemNos);

private:
    IBrowserFrame& m_frame;
    std::function<IMoviePlayer*()> m_player;
};
