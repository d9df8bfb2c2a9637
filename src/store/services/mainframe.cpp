#include "store/services/mainframe.h"

#include "platform/ui/messagebox.h"

namespace {

// Serves until the shell registers its frame: default settings, no view, no
// window to disable, the video layer ready, and every medium prompt given up.
class SubstituteMainFrame final : public IMainFrame
{
public:
    MainFrameSettings& Settings() override { return m_settings; }
    IMainView* GetMainView() override { return nullptr; }
    void BeginModalState() override { }
    void EndModalState() override { }
    bool IsQuickTimeReady() const override { return true; }
    int PromptMediaSwap(const QString&, const QString&) override { return IDCANCEL; }

private:
    MainFrameSettings m_settings;
};

IMainFrame*& frameSlot()
{
    static IMainFrame* frame = nullptr;
    return frame;
}

} // namespace

IMainFrame& MainFrame()
{
    static SubstituteMainFrame substitute;
    IMainFrame* f = frameSlot();
    return f ? *f : substitute;
}

void SetMainFrame(IMainFrame* frame)
{
    frameSlot() = frame;
}
