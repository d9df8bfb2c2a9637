#include "store/services/mainframe.h"

#include "platform/ui/messagebox.h"

namespace {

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

} // namespace

IMainFrame& IMainFrame::Substitute()
{
    static SubstituteMainFrame substitute;
    return substitute;
}

void NotifyEntryChanged(qint32 itemNo)
{
    if (IMainView* view = MainFrame().GetMainView())
        view->entryChanged(itemNo);
}

void NotifyEntriesRemoved(const QList<qint32>& itemNos)
{
    if (itemNos.isEmpty())
        return;
    if (IMainView* view = MainFrame().GetMainView())
        view->entriesRemoved(itemNos);
}
