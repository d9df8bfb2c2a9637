#pragma once
// The criteria sheet of a search: its pages as tabs, and in place of OK two
// buttons of its own, 101 (the search, "テキスト検索" for the text search) and 102
// "再検索" (search again among the previous hits), with Cancel after them. 102 is
// enabled only while the album chosen is the album of the last search.
#include "shell/preferences/dlgkankyopropsheet.h"

class QPushButton;

class CDlgSearchPropertySheet : public CDlgKankyoPropSheet
{
    Q_OBJECT
public:
    static constexpr int kSearchButton = 101;
    static constexpr int kSearchAgainButton = 102;

    CDlgSearchPropertySheet(const QString& caption, const QString& searchText, QWidget* owner = nullptr);

    // 1 a new search, 2 among the previous hits: the button that closed the sheet.
    int m_nScope = 1;

    QPushButton* SearchButton() const { return m_search; }
    QPushButton* SearchAgainButton() const { return m_again; }
    // Enables 102 when the album of that kind and number is the album of the last
    // search (a folder or calendar kind stands for its album).
    void EnableSearchAgain(int albumKind, int albumNo);
    // The album a tree node's kind and number stand for; kind 0 when none.
    static void AlbumOfNode(int kind, int number, int* albumKind, int* albumNo);
    // The album the user is in: the album of the selected node, and on the
    // search-results node the album those results came from; kind 0 when none.
    static void CurrentAlbum(int* albumKind, int* albumNo);

    bool OnInitDialog() override;

private:
    void Press(int scope);

    QPushButton* m_search = nullptr;
    QPushButton* m_again = nullptr;
};
