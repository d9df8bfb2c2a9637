#include "store/services/viewer.h"

#include <QWidget>

namespace {

// Without the viewer layer the window stays empty and opens nothing.
class EmptyViewer final : public IViewerWindow
{
public:
    explicit EmptyViewer(QWidget* parent)
        : m_window(parent)
    {
    }
    QWidget* Widget() override { return &m_window; }
    void SetViewerMode(int) override { }
    bool LoadSettings() override { return true; }
    bool OpenItem(const ItemEntry&, const QString&, const QString&, int) override { return false; }
    void SaveEdits() override { }
    void LeaveViewerMode() override { }
    void SetPaneModeImage() override { }
    void SetPaneModeImageText() override { }
    int GetPaneMode() const override { return 1; }
    void LoadStripItems(bool, qint32, qint32) override { }
    void StartSlideshow() override { }
    void PlaySlideshow() override { }
    void PlaySlideshowReverse() override { }
    void FastForwardSlideshow() override { }
    void RewindSlideshow() override { }
    void SlideshowNext() override { }
    void SlideshowPrevious() override { }
    void PauseSlideshow() override { }
    void StopSlideshow() override { }
    int GetSlideshowState() const override { return 0; }
    bool InfoHasEditFocus() const override { return false; }
    void OnInfoEditCommand(int) override { }
    // Unhandled, so the menu item stays as it is; the {} of the canvas and tool queries keeps
    // handled true and enabled false instead.
    ViewerCommandState OnUpdateInfoEditCommand(int) const override { return {false, false, false}; }
    void OnCanvasEditCommand(int) override { }
    ViewerCommandState OnUpdateCanvasEditCommand(int) const override { return {}; }
    void SetToolMode(int) override { }
    ViewerCommandState OnUpdateToolCommand(int) const override { return {}; }
    int CanvasToolMode() const override { return 1; }
    int CanvasPrevToolMode() const override { return 1; }
    int CanvasUndoState() const override { return 0; }
    void SetMovieSizeMode(int) override { }

private:
    // Held by value although it has a Qt parent: destroy the viewer before that parent, which
    // would otherwise delete a widget that was never allocated by itself.
    QWidget m_window;
};

class EmptyViewerFactory final : public IViewerFactory
{
public:
    std::unique_ptr<IViewerWindow> Create(QWidget* parent, IItemBrowser&) override
    {
        return std::make_unique<EmptyViewer>(parent);
    }
};

} // namespace

IViewerFactory& IViewerFactory::Substitute()
{
    // Made on the first call and kept until the program ends, so the returned reference stays
    // valid; it has no state to share between windows.
    static EmptyViewerFactory substitute;
    return substitute;
}

std::unique_ptr<IViewerWindow> CreateViewerWindow(QWidget* parent, IItemBrowser& browser)
{
    return Seam<IViewerFactory>().Create(parent, browser);
}
