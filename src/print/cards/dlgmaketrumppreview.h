#pragma once
// The card print preview "vorozuza - 印刷プレビュー": the card printing dialog's
// pages composed on a visible printing control, turned page by page, zoomed, and
// printed from here.
#include "platform/ui/dialogbase.h"

class CDlgMakeTrumpPrint;
class CVSPrinter;
class QMenu;
class QStatusBar;

class CDlgMakeTrumpPreview : public CDialogBase
{
    Q_OBJECT
public:
    explicit CDlgMakeTrumpPreview(CDlgMakeTrumpPrint& owner);
    ~CDlgMakeTrumpPreview() override;

    bool OnInitDialog() override;

    CVSPrinter& Control() { return *m_control; }
    int CurrentPage() const { return m_page; }
    QString StatusText() const;
    // The zoom menu as it pops up: "ページ全体", "ページ幅", "200%" ... "25%", the
    // item of the current zoom checked.
    QMenu* ZoomMenu();

    void OnPrevPage();
    void OnNextPage();
    void OnWholeOr100();
    void OnPrint();

private:
    void ShowStatus();

    CDlgMakeTrumpPrint& m_owner;
    CVSPrinter* m_control = nullptr;
    QStatusBar* m_status = nullptr;
    QMenu* m_zoomMenu = nullptr;
    int m_page = 1;
};
