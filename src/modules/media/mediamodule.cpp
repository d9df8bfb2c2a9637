// The media module: the movie players of the program on Qt Multimedia, made
// for the output and correction layers, which open this library when their
// first player is made.
#include "platform/video/mediamodule.h"

#include "qtplayback.h"
#include "threadedplayback.h"

namespace {

class MediaModule final : public IMediaModule
{
public:
    std::unique_ptr<IMediaPlayback> CreateFramePlayer() override { return CreateThreadedFramePlayer(); }
    std::unique_ptr<IMediaPlayback> CreateWidgetPlayer(QWidget* parent) override
    {
        return std::make_unique<QtPlayback>(parent);
    }
    int FramePlayerThreads() const override { return FramePlayerThreadCount(); }
};

} // namespace

extern "C" __attribute__((visibility("default"))) IMediaModule* OrrindaMediaModule(int version)
{
    static MediaModule module;
    return version == kMediaModuleVersion ? &module : nullptr;
}
