#pragma once
// The browser's menu, bar and key commands over the shown items: each is enabled
// by the current node, the album's registration and the data pane's selection,
// and then runs its item command over the data pane or a flow of its own (PDF,
// the word processor's warning, the slideshow, the card maker, the favourites).
// A command whose feature is not part of the program is greyed, and so is every
// one in viewer mode. The main view owns it; its rows live as long as the view.
class CCmdUI;
class CMainView;
class IBrowserFrame;

class CBrowserCommands
{
public:
    CBrowserCommands(CMainView& view, IBrowserFrame& frame);

    // Puts the commands' rows into the command registry.
    void Register();
    // The word processor's transfer of the selected pictures, with its warning
    // about videos (the output navigator runs it on a selection the command
    // greys).
    void OnSendToWord();
    // The output navigator warned about the selection itself: the word
    // processor's command does not warn again.
    void SetWordWarningShown(bool shown) { m_bWordWarning = shown; }
    bool WordWarningShown() const { return m_bWordWarning; }

private:
    bool OnCommand(int id);
    bool OnUpdate(CCmdUI& ui);
    bool OnUpdateFavorite(CCmdUI& ui);
    void OnMakePdf();
    void OnSlideShow();
    void OnCardMaker();

    CMainView& m_view;
    IBrowserFrame& m_frame;
    bool m_bWordWarning = false;
};
