/*
 * Supplies the substitute factory, one static object shared by its callers, which reports itself
 * unavailable and makes no view.
 */
#include "shell/mainframe/frameviewfactory.h"

namespace {

class NoFrameView final : public IFrameViewFactory
{
public:
    bool IsAvailable() const override { return false; }
    std::unique_ptr<IFrameView> Create(CMainFrame&) override { return nullptr; }
};

} // namespace

IFrameViewFactory& IFrameViewFactory::Substitute()
{
    static NoFrameView substitute;
    return substitute;
}
