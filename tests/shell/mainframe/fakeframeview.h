/*
 * Stands in for the main view so that frame tests need no real one. Commands run through the
 * registry, and calls the frame makes on the view, are appended to public vectors that a test
 * reads afterwards. In the other direction, the test sets public fields and the overriding query
 * methods return them, while a few answers are fixed. The constructor registers the commands, so a
 * view must exist before the frame can route any of them.
 */
#pragma once
// A main view for the frame's tests: it records what reaches it and answers the
// selection questions from fields the test sets.
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/frameview.h"

#include <QWidget>
#include <map>
#include <vector>

class FakeFrameView : public IFrameView
{
public:
    // The view's own commands (the preview switch, display, selection and the
    // item commands) are registered as the real view does, recording each run.
    FakeFrameView()
    {
        using namespace cmd;
        std::vector<int> ids{ViewPreviewPane, SelectAll, SelectNone, ModeSmall, ModeMedium, ModeLarge,
            ModeExtraLarge, ModeList, ShowTitle, ShowComment, ShowDateTime, ShowImageSize, ShowTagIcon,
            SortTitleUp, SortTitleDown, SortDateOld, SortDateNew, SortSimilarity, SortBlur, Delete, Export,
            Copy, SendMail, Paste, Properties, Open, Rename, Duplicate, Encrypt, Decrypt, RotateRight,
            Rotate180, RotateLeft, MakeHtml, MakePdf, SendToWord, StandbyImage, Wallpaper, IconMaker,
            CardMaker, ShotDateAll, SimilarSearch, RefreshThumbnail, SlideShow, TagSearchAnd, TagSearchOr,
            RegisterFavorites, ShowFavorites, BulkTitle, PreviewComment, PreviewProperties};
        // Relies on the six favourite ids being consecutive.
        for (int id = Favorite1; id <= Favorite6; ++id)
            ids.push_back(id);
        std::vector<CommandDef> rows;
        // Each row captures its id by value and the view by pointer, so a row must not be run once
        // the view is gone.
        for (int id : ids)
            rows.push_back({.id = id, .run = [this, id] { commands.push_back(id); }});
        Commands().Register(&widget, rows);
    }
    // A member, so it is destroyed with the view; nobody may delete it through the pointer that
    // Widget() returns.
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
    bool IsViewerMode() const override { return false; }
    bool IsPreviewPaneShown() const override { return previewShown; }
    int PreviewCurrentItemIndex() const override { return -1; }
    bool PreviewHasImage() const override { return previewHasImage; }
    int PreviewToolMode() const override { return previewToolMode; }
    void OnPreviewToolCommand(int id) override { previewToolCommands.push_back(id); }
    int PreviewZoomPercent() const override { return 100; }
    int SelectedCountOfKind(unsigned mask) const override
    {
        // Looks up the exact mask: counts set for 1 and 2 are not added up for a query of 3. A
        // mask without an entry counts as 0.
        auto it = kindCounts.find(mask);
        return it == kindCounts.end() ? 0 : it->second;
    }
    std::vector<int> SelectedIndices() const override { return selected; }
    void SendItemsToApplication(int entry) override { sentToApplication.push_back(entry); }
    void RepaintSkin() override { }
    std::vector<PreferenceChanges> preferenceChanges;
    void ApplyPreferences(const PreferenceChanges& changes) override { preferenceChanges.push_back(changes); }
};
