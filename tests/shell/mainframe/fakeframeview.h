#pragma once
// A main view for the frame's tests: it records what reaches it and answers the
// selection questions from fields the test sets.
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/frameview.h"
#include "shell/mainframe/menutable.h"

#include <QWidget>
#include <map>
#include <vector>

class FakeFrameView : public IFrameView
{
public:
    QWidget widget;
    std::vector<int> commands;
    std::map<unsigned, int> kindCounts;
    std::vector<int> selected;
    bool previewShown = true;
    bool previewHasImage = false;
    int previewToolMode = 1;
    std::vector<int> previewToolCommands;
    std::vector<int> sentToApplication;

    QWidget* Widget() override { return &widget; }
    IMainView* AsMainView() override { return nullptr; }
    bool OnCmdMsg(int id) override
    {
        commands.push_back(id);
        // The view's own commands (the preview switch, display and selection).
        return IsMainViewCommand(id);
    }
    bool OnUpdateCmdUI(CCmdUI&) override { return false; }
    bool IsViewerMode() const override { return false; }
    bool IsPreviewPaneShown() const override { return previewShown; }
    int PreviewCurrentItemIndex() const override { return -1; }
    bool PreviewHasImage() const override { return previewHasImage; }
    int PreviewToolMode() const override { return previewToolMode; }
    void OnPreviewToolCommand(int id) override { previewToolCommands.push_back(id); }
    int PreviewZoomPercent() const override { return 100; }
    int SelectedCountOfKind(unsigned mask) const override
    {
        auto it = kindCounts.find(mask);
        return it == kindCounts.end() ? 0 : it->second;
    }
    std::vector<int> SelectedIndices() const override { return selected; }
    void SendItemsToApplication(int entry) override { sentToApplication.push_back(entry); }
    void RepaintSkin() override { }
    std::vector<PreferenceChanges> preferenceChanges;
    void ApplyPreferences(const PreferenceChanges& changes) override { preferenceChanges.push_back(changes); }
};
