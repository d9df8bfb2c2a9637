// Renders each window and dialog of the program, filled with demo data, into a PNG
// of its own, so that its look can be checked on a virtual X server:
//   orrinda_screenshots OUTDIR [NAME...]
// Each entry of the table builds one window; a new window adds a line there.
#include "albumtree/calendar/calendarctrl.h"
#include "albumtree/dialogs/dlgalbumproperty.h"
#include "albumtree/dialogs/dlgfoldercolor.h"
#include "albumtree/dialogs/dlgrestore.h"
#include "albumtree/dialogs/dlgselectfolder.h"
#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/tabpane/foldertabctrl.h"
#include "app/demoalbum.h"
#include "browser/context/browsercontext.h"
#include "browser/context/itembrowser.h"
#include "browser/datapane/datashowpane.h"
#include "browser/dialogs/dlgeditcomment.h"
#include "browser/dialogs/dlgfavoriteregist.h"
#include "browser/dialogs/dlgpagesort.h"
#include "browser/dialogs/dlgproperty.h"
#include "browser/dialogs/dlgrenameall.h"
#include "browser/dialogs/dlgshotdateall.h"
#include "browser/dialogs/dlgtitlechange.h"
#include "browser/mainview/mainview.h"
#include "browser/preview/previewpane.h"
#include "browser/refresh/dlgrefresh.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/dlgdeshakstrength.h"
#include "browser/thumbpane/dlgsimrelsimilarity.h"
#include "browser/thumbpane/thumbcell.h"
#include "correction/commands/correctioncommands.h"
#include "correction/dialogs/dlgblurcorrect.h"
#include "correction/dialogs/dlgdeshakcorrect.h"
#include "correction/dialogs/dlgmanualcorrect.h"
#include "correction/dialogs/dlgnaviretouch.h"
#include "correction/dialogs/dlgretouch.h"
#include "correction/dialogs/dlgretouchmanual.h"
#include "correction/dialogs/dlgrevertoriginal.h"
#include "correction/dialogs/dlgsaveas.h"
#include "correction/dialogs/dlgsaveconfirm.h"
#include "correction/dialogs/dlgspecialeffect.h"
#include "correction/video/dlgcorrectmovie.h"
#include "output/export/dlgexport2.h"
#include "output/export/dlgexporticon.h"
#include "output/gallery/dlgmakehtmlwizard.h"
#include "output/gallery/gallerysettings.h"
#include "output/mail/dlgmailimagesize.h"
#include "output/movieplayer/movieplayerfactory.h"
#include "output/movieplayer/movieplayerwnd.h"
#include "output/navigators/dlgnaviinput.h"
#include "output/navigators/dlgselectdrive.h"
#include "output/navigators/dlgslideshowsetting.h"
#include "output/navigators/navioutput.h"
#include "output/pdf/dlgimagesize.h"
#include "output/pdf/dlgpdfconvert.h"
#include "output/videoconvert/videoconverterfactory.h"
#include "pipeline/dialogs/dlgdecryptpassword.h"
#include "pipeline/dialogs/dlgencryptpassword.h"
#include "pipeline/dialogs/dlgfileconvert.h"
#include "pipeline/dialogs/dlgimportfile.h"
#include "platform/archive/dlgmakedisc.h"
#include "platform/imaging/leadex.h"
#include "platform/seams/seams.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "platform/video/mediabackend.h"
#include "print/cards/dlgmaketrump.h"
#include "print/cards/dlgmaketrumppreview.h"
#include "print/cards/dlgmaketrumpprint.h"
#include "print/control/vsprinter.h"
#include "print/dialog/dlgprint.h"
#include "print/dialogs/dlgcalendarstyle.h"
#include "print/dialogs/dlgholiday.h"
#include "print/dialogs/dlglayoutload.h"
#include "print/dialogs/dlglayoutsave.h"
#include "print/dialogs/dlgprintcomment.h"
#include "print/engine/printkind.h"
#include "print/layoutfile/printlayoutfile.h"
#include "print/manuallayout/dlgmanuallayout.h"
#include "print/pages/dlgprintoption.h"
#include "print/pages/dlgprintrange.h"
#include "search/dialogs/dlgextensionlist.h"
#include "search/sheet/dlgsearchdate.h"
#include "search/sheet/dlgsearchfile.h"
#include "search/sheet/dlgsearchpropertysheet.h"
#include "search/sheet/dlgsearchstring.h"
#include "search/similar/dlgsimrelsearchoption.h"
#include "search/similar/dlgsimrelsearchpropertysheet.h"
#include "shell/app/aboutdlg.h"
#include "shell/app/qttranslation.h"
#include "shell/commands/commandregistry.h"
#include "shell/controls/bufferedstatic.h"
#include "shell/controls/colorbutton.h"
#include "shell/controls/colorstatic.h"
#include "shell/controls/imagebutton.h"
#include "shell/controls/numedit.h"
#include "shell/dialogs/dlgcdwriting.h"
#include "shell/dialogs/dlgdebuginfo.h"
#include "shell/dialogs/dlgmediaswap.h"
#include "shell/dialogs/dlgtakeovernotice.h"
#include "shell/dialogs/dlgyesnoall.h"
#include "shell/help/helpwindow.h"
#include "shell/launchers/dlgapplaunchsetting.h"
#include "shell/mainframe/importcommand.h"
#include "shell/mainframe/mainframe.h"
#include "shell/office/officetransfer.h"
#include "shell/preferences/dlgkankyopropsheet.h"
#include "shell/preferences/preferencessheet.h"
#include "shell/progress/dlgcopyprogress.h"
#include "shell/progress/dlgimportprogress.h"
#include "shell/progress/dlgmultipurpose.h"
#include "shell/progress/dlgprogress.h"
#include "shell/progress/dlgprogressnocancel.h"
#include "shell/progress/dlgprogressstatus.h"
#include "shell/progress/dlgprogresstext.h"
#include "shell/splash/splashwnd.h"
#include "shell/update/dlgupdateprogress.h"
#include "shell/update/dlgwaitanimation.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/userfolders.h"
#include "viewer/annotation/annwnd.h"
#include "viewer/canvas/annotationeditor.h"
#include "viewer/dialogs/dlgmosaic.h"
#include "viewer/dialogs/dlgtrimming.h"
#include "viewer/drawsetting/dlgdrawsetting.h"
#include "viewer/makers/dlgmakeicon.h"
#include "viewer/makers/dlgmakestandbyimage.h"
#include "viewer/makers/dlgmakewallpaper.h"
#include "viewer/window/viewerwnd.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// One row of the table in shots(), filled by position: name, build, keepSize, wholeScreen, after.
// Fields left out at the end of a row keep the defaults below, so a new field belongs at the end,
// or the flags of the existing rows shift onto the wrong members.
struct Shot {
    // Serves twice in main: as the file name of the PNG and as the NAME argument that picks the
    // shot. It is read as Latin-1, so plain ASCII is the right choice, and it has to be unique, as
    // a second row of the same name would write over the first one's picture.
    const char* name;
    // Builds the window, shown; the caller grabs and deletes it.
    std::function<QWidget*()> build;
    // Main windows keep their size; shots with a menu or in full screen take the
    // whole screen, where pop-ups and the floating bar are.
    bool keepSize = false;
    // Needed because grabbing a widget paints that widget and its children, while a pop-up menu is
    // a window of its own and would be missing from the picture.
    bool wholeScreen = false;
    // Puts back what the shot changed in the shared frame, once it is taken.
    std::function<void()> after = {};
};

// The frame as the owner of boxes and dialogs.
class FrameWindow final : public IMainWindow
{
public:
    // The widget is borrowed. The one instance is a static in DemoFrame and outlives the frame it
    // points to, which is why TakeDownDemoFrame takes it out of the seams before it deletes the
    // frame.
    explicit FrameWindow(QWidget* w)
        : m_w(w)
    {
    }
    // Hands out the plain pointer without a check, so it may be asked only while the frame exists.
    QWidget* Widget() override { return m_w; }

private:
    // Not owned; the frame belongs to DemoFrameSlot.
    QWidget* m_w;
};

// The main frame over the demo album, made once and reused by its shots.
// It is taken down before the application ends (TakeDownDemoFrame).
std::unique_ptr<CMainFrame>& DemoFrameSlot()
{
    // A static inside the function, made at its first use. Left full, it would be destroyed with
    // the other statics after main has returned and the QApplication is gone, which a widget does
    // not survive; TakeDownDemoFrame empties it in time.
    static std::unique_ptr<CMainFrame> frame;
    // Returned by reference so that DemoFrame can move the frame in and TakeDownDemoFrame can
    // reset it. An empty slot means that no frame was made, or that making it failed.
    return frame;
}

// The demo frame's view, as its frame made it.
QPointer<CMainView>& DemoViewSlot()
{
    // A QPointer, because the frame owns the view: when the view is destroyed this turns null by
    // itself, and DemoItems then gives its empty list instead of following a dead pointer.
    static QPointer<CMainView> view;
    // Filled by the view factory that DemoFrame passes to the frame, so it stays null until
    // DemoFrame has run.
    return view;
}

// Gives the shared main frame, making it and the demo album at the first call. A shot that needs
// an open album calls this first, even when it has no use for the frame itself. The plain pointer
// is not cleared by TakeDownDemoFrame, so nothing may call this after that.
CMainFrame* DemoFrame()
{
    // The whole set-up is the initializer of a static and so runs once. That holds for a failure
    // too: a null result is remembered, and later shots that ask for the frame get null at once
    // instead of a second attempt.
    static CMainFrame* frame = [] {
        // Comes before the rest of the set-up, as the program's folders are filled in here;
        // g_ProgramDir and g_MyDocumentsDir are read only after this call in the shots as well.
        InitAppPaths();
        // The factories are static because the seams are given their addresses, which have to stay
        // valid long after this lambda has returned.
        static CFolderTabFactory folderPanes;
        // The view opens its items in the real viewer.
        static ViewerFactory viewers;
        // Videos play in the preview as in the program.
        static MoviePlayerFactory players;
        // Registered before the frame is created, so that anything asking for these factories
        // while the frame and its view are built finds them. The message sink main registered is
        // not named here and has to stay in force.
        RegisterSeams(SeamSet()
                          .set<IFolderPaneFactory>(&folderPanes)
                          .set<IViewerFactory>(&viewers)
                          .set<IMoviePlayerFactory>(&players));
        // The frame calls this to get its client view. It does the work of AppFrameViews::Create
        // in main.cpp for the correction commands, and notes the view in DemoViewSlot while the
        // pointer is still at hand, before the ownership goes to the frame with the return.
        auto owned = std::make_unique<CMainFrame>([](CMainFrame& owner) {
            auto view = std::make_unique<CMainView>(owner);
            RegisterCorrectionCommands(owner, *view);
            DemoViewSlot() = view.get();
            return view;
        });
        // On a failure the frame is destroyed with the local owner and the slot stays empty, so
        // TakeDownDemoFrame has nothing to do and shots that need the frame report themselves as
        // not shown.
        if (!owned->Create())
            return static_cast<CMainFrame*>(nullptr);
        // Taken before the move below, which leaves the local owner empty.
        CMainFrame* f = owned.get();
        // From here on the slot owns the frame; f and the pointer this function returns are
        // borrowed.
        DemoFrameSlot() = std::move(owned);
        static FrameWindow window(f);
        // The frame stands in for itself as IMainFrame, while IMainWindow needs the small adapter
        // above. This can happen only after Create has succeeded, and before the album is made,
        // whose code may look for the main window.
        RegisterSeams(SeamSet().set<IMainFrame>(f).set<IMainWindow>(&window));
        QString error;
        // The home folder decides where the album lands, so the tool is best run with a HOME of
        // its own. The same path is put together again in searchResultsShot, ShowTreeSelection and
        // the album-tree-menu row; a change here has to be made there too.
        const QString album = QDir::homePath() + QStringLiteral("/Documents/デモアルバム");
        // A failure is logged and the frame still returned, as many shots can do without the
        // album's items. Those that need a picture, a video or a stack look for one themselves and
        // give up or go on without it.
        if (!MakeDemoAlbum(album, &error))
            std::fprintf(stderr, "demo album: %s\n", qPrintable(error));
        // Folders for the tree to show below the album.
        for (const char* sub : {"2006年 夏", "旅行/京都", "旅行/奈良"})
            QDir().mkpath(album + u'/' + QString::fromUtf8(sub));
        // The size of the main window's pictures: their rows set keepSize, so main does not shrink
        // the frame to its size hint.
        f->setGeometry(0, 0, 1280, 800);
        f->show();
        if (auto* view = f->View())
            if (IMainView* main = view->AsMainView()) {
                // Built after the folders were made on disk above, so that the tree can find them.
                main->Tree()->BuildAlbumTree(false, false);
                // A subfolder is chosen before the album, so that the second call is a change of
                // the selection: the tree acts on nothing else. ShowTreeSelection uses the same
                // two steps.
                main->Tree()->SelectFolderByPath(album + QStringLiteral("/旅行/京都"));
                main->Tree()->SelectFolderByPath(album);
            }
        // Also returned when the view or the album was not ready; callers check what they need
        // with a cast or a search of DemoItems.
        return f;
    }();
    // Null for good when Create failed at the first call.
    return frame;
}

// Opens the menu bar's menu at `index` as a click on its title opens it; an
// offscreen bar may not pop it up by itself, so it is put under its title.
QMenu* OpenBarMenu(CMainFrame* f, int index)
{
    // The index is the position in the menu bar from the left, counted from 0, and must exist, as
    // at() does not forgive one out of range. The action there must also carry a menu, which is
    // used below without a check.
    QAction* top = f->menuBar()->actions().at(index);
    // Marks the title as the open one, so that the bar is drawn as after a click.
    f->menuBar()->setActiveAction(top);
    // Runs the event loop for a moment, so that a bar that does open the menu by itself has done
    // so before its visibility is asked below.
    QTest::qWait(100);
    // The menu belongs to the menu bar, so unlike the context menus of other shots it is hidden
    // later and not deleted on close.
    QMenu* menu = top->menu();
    if (!menu->isVisible())
        menu->popup(f->menuBar()->mapToGlobal(f->menuBar()->actionGeometry(top).bottomLeft()));
    // Callers use the menu to put the pointer on one of its entries, as the View menu's shot does.
    return menu;
}

// The entries the demo frame's browser shows; none without the frame.
const CItemPtrArray& DemoItems()
{
    // Static because the function returns a reference; a local list would be gone when the caller
    // reads it.
    static const CItemPtrArray none;
    // The order matters: DemoFrame is what makes the view and fills the slot, so asking the slot
    // first would find it empty in the first shot.
    if (!DemoFrame() || !DemoViewSlot())
        return none;
    // This is the list of what the browser shows at the moment. After a search results' shot it
    // holds the results and not the album, so an index or reference into it should not be kept
    // across a change of folder.
    return DemoViewSlot()->Context().Items();
}

// The frame and its album go while the application still exists.
void TakeDownDemoFrame()
{
    // Without this a run whose shots never needed the frame would go on to close an album that was
    // not opened here.
    if (!DemoFrameSlot())
        return;
    // Taken out of the seams first, so that code running while the frame is destroyed does not
    // reach the half-dead frame through them.
    RegisterSeams(SeamSet().set<IMainFrame>(nullptr).set<IMainWindow>(nullptr));
    // The frame and its view go before the database is closed and the entries are freed below,
    // since the view shows items that come from there.
    DemoFrameSlot().reset();
    // The demo album is thrown away with its folder; its close answer does not matter.
    (void)g_DesktopManager.m_db.CloseDatabase();
    // Last, after the database has been closed, as the entries describe the open album.
    g_DesktopManager.FreeDesktopEntries();
}

// Shows a progress window in some state. Create comes before fill here, because the fill functions
// set ranges, positions and texts on a window that has to exist; modal below does it the other way
// round. The type has to be written at the call, as it cannot be deduced from a lambda.
template <class D> D* progress(std::function<void(D*)> fill)
{
    auto* dlg = new D;
    dlg->Create(nullptr);
    fill(dlg);
    // The caller gets the ownership: main deletes the window once its picture is saved.
    return dlg;
}

// The preferences sheet over the demo frame's settings with one page in front.
QWidget* preferencesPage(int page)
{
    // Settings of their own with the default values, so the preferences' pictures need no demo
    // frame. Static because the sheet goes on using them after this function has returned.
    static MainFrameSettings settings;
    auto sheet = MakePreferencesSheet(PreferencesRun{settings, {}, true, nullptr});
    // The sheet is set up before a page is chosen, as the program would have it by the time a user
    // turns to a page.
    sheet->OnInitDialog();
    // Pages count from 0; the table's rows ask for 0 to 9 in the order of the sheet's tabs.
    sheet->SetActivePage(page);
    sheet->show();
    // The smart pointer lets go of the sheet, which main deletes after the grab like any other
    // window.
    return sheet.release();
}

// The text search's sheet over the demo album with one page in front.
QWidget* textSearchPage(int page)
{
    // The sheet searches the current album, so the demo album has to be open; without it the shot
    // is reported as not shown.
    if (!DemoFrame())
        return nullptr;
    auto* sheet = new CDlgSearchPropertySheet(QStringLiteral("テキスト検索"), QStringLiteral("テキスト検索"));
    // The order of the AddPage calls gives the page numbers used in the table: 0 the words, 1 the
    // file, 2 the date.
    sheet->AddPage(new CDlgSearchString);
    sheet->AddPage(new CDlgSearchFile(sheet));
    sheet->AddPage(new CDlgSearchDate);
    // Called after the last page was added and before one is brought to the front.
    sheet->OnInitDialog();
    sheet->SetActivePage(page);
    sheet->show();
    return sheet;
}

// The similar-image search's sheet (three pages) or the shake and defocus
// search's (two), with one page in front.
QWidget* similarSearchPage(bool blur, int page)
{
    // As in the text search, the album has to be open before the sheet is built.
    if (!DemoFrame())
        return nullptr;
    // The shake and defocus sheet derives from the similar-image sheet, so one pointer serves both
    // and the steps below are shared.
    CDlgSimrelSearchPropertySheet* sheet = blur
        ? new CDlgDeshakSearchPropertySheet(QStringLiteral("手ぶれ・ピンぼけ画像検索"))
        : new CDlgSimrelSearchPropertySheet(QStringLiteral("似たもの検索"));
    sheet->AddPage(new CDlgSearchFile(sheet, false));
    sheet->AddPage(new CDlgSearchDate);
    // Only the similar-image search has this third page. Page 2 is therefore valid with blur false
    // alone; the table asks for page 0 or 2 there and for page 0 of the other sheet.
    if (!blur) {
        auto* option = new CDlgSimrelSearchOption;
        // Set before OnInitDialog, so that the page comes up with a known method and not with one
        // left from a stored setting.
        option->m_nMethod = 0;
        sheet->AddPage(option);
    }
    // Needs the complete set of pages, so nothing is added after it.
    sheet->OnInitDialog();
    sheet->SetActivePage(page);
    sheet->show();
    return sheet;
}

// The shake and defocus correction over a drawn picture whose measures the
// correction dialog already holds.
QWidget* deshakCorrect()
{
    // Stands in for the correction dialog that normally lends its picture and measures. The
    // getters hand out references to the members, so the dialog under test can change the measures
    // and positions freely, and the two calls that would act on the owner do nothing.
    struct Host : IDeshakCorrectHost {
        CLead before;
        // Ready-made measures, so that the dialog has no need to analyse the drawn picture first.
        DeshakMeasures measures{3.0, 30.0, 1.0, true};
        std::array<int, 4> positions{10, -1, 10, 0};
        const CLead& BeforePicture() override { return before; }
        // No album item stands behind the picture, hence number 0, the value DemoPictureNo also
        // uses for none.
        qint32 CorrectItemNo() const override { return 0; }
        DeshakMeasures& Measures() override { return measures; }
        std::array<int, 4>& Positions() override { return positions; }
        // The corrected picture is dropped, since there is no owner to show it.
        void TakeAfterPicture(const CLead&) override { }
        void BringToTop() override { }
    };
    // Static because the dialog keeps using its host after this function has returned, until main
    // deletes the dialog.
    static Host host;
    // A new QImage has undefined pixels; the gradient below covers the whole picture before
    // anything else is drawn.
    QImage img(800, 600, QImage::Format_RGB32);
    QPainter p(&img);
    // The gradient's line runs straight down from y 0 to y 600, the height of the picture, so the
    // colour changes from top to bottom only.
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor(90, 150, 220));
    sky.setColorAt(1, QColor(230, 240, 250));
    p.fillRect(img.rect(), sky);
    p.setBrush(QColor(250, 200, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(560, 200), 90, 90);
    p.setBrush(QColor(60, 120, 50));
    // The ground begins at y 420 and is 180 high, which ends exactly at the lower edge: 420 + 180
    // = 600.
    p.drawRect(0, 420, 800, 180);
    // Ended by hand, so that no painter is active on the picture when it is handed over in the
    // next line.
    p.end();
    host.before.SetImage(img);
    auto* dlg = new CDlgDeshakCorrect(host);
    // The host already holds its picture at this point; the dialog may read it while it sets
    // itself up.
    dlg->OnInitDialog();
    dlg->show();
    return dlg;
}

// A modal dialog shown as its run would show it, without running the loop.
template <class D> D* modal(std::function<void(D*)> fill)
{
    auto* dlg = new D;
    // The members are set before OnInitDialog, which brings them to the controls; set afterwards
    // they would not appear. The fill function runs within this call, so a lambda may capture the
    // caller's locals by reference.
    fill(dlg);
    dlg->OnInitDialog();
    // Shown with show() and not run as a modal loop, which would hold main until somebody closed
    // the dialog.
    dlg->show();
    return dlg;
}

// The gallery wizard turned to a page.
QWidget* htmlWizardShot(int page)
{
    // This shot does without the demo frame and may be the only one asked for, so it prepares the
    // paths itself instead of counting on DemoFrame.
    InitAppPaths();
    // Starts from the stored design and changes two fields in this copy only; nothing is written
    // back here.
    HtmlGallerySettings settings = ReadHtmlGallerySettings();
    // True for the third page alone, whose picture is to show the disc output switched on.
    settings.writeCD = page == 2;
    settings.cdWriteProgram = QStringLiteral("/usr/local/bin/discwriter");
    auto* dlg = new CDlgMakeHTMLWizard;
    // Given to the wizard before it sets itself up, as with the fill functions of modal.
    dlg->Fill(settings);
    dlg->OnInitDialog();
    // Turns one page at a time, as the Next button would, so that the pages in between are passed.
    // For page 2 it goes to 1 and then to 2; for page 0 the loop does not run and the first page
    // stays.
    for (int i = 1; i <= page; ++i)
        dlg->SetActivePage(i);
    dlg->show();
    return dlg;
}

// The demo album's first picture, with the demo frame made; 0 when there is none.
qint32 DemoPictureNo()
{
    // Making the frame is also what opens the album, so a caller that gets a number other than 0
    // may go on to ask g_DesktopManager about the item.
    if (!DemoFrame())
        return 0;
    // Walks the list in the order the browser shows it, so "first" means first in the current
    // sorting.
    for (qsizetype i = 0; i < DemoItems().GetSize(); ++i) {
        const ItemData& item = DemoItems().GetAt(i)->Item;
        // Videos and stacks are passed over, as the dialogs that use this number load the item as
        // a picture.
        if (item.ItemType == IT_PICTURE)
            return item.ItemNo;
    }
    // Also reached while the browser shows a folder without pictures.
    return 0;
}

// The correction dialog's manual (0) or effect (1) dialog over the demo's
// first picture.
QWidget* retouchManualShot(int mode)
{
    // Comes before GetItemFolder, since it is this call that makes the frame and opens the album
    // the item is looked up in.
    const qint32 no = DemoPictureNo();
    ItemData item;
    QString folder;
    // The test for 0 stands first, so the lookup is not tried with a number that names no item. A
    // successful lookup fills both the item and its folder.
    if (no == 0 || !g_DesktopManager.GetItemFolder(no, &item, &folder, false))
        return nullptr;
    // Static, as the dialog works on these objects after this function has returned. The manual
    // and the effect shot share them, which works because main deletes the first dialog before it
    // builds the next.
    static CLeadEx before, after;
    static RetouchSettings settings;
    // The folder comes with its closing separator, so the name is put straight behind it. The
    // loader answers 0 for success; any other value gives up the shot.
    if (before.LoadImageGuarded(folder + item.Title + u'.' + item.Ext, 0, 1, 1, 1) != 0)
        return nullptr;
    // The result starts out as the unchanged picture, so both sides of the dialog have something
    // to show before a correction is made.
    after.SetPictureHandle(before.PictureHandle());
    // Reset to the defaults because the object is static and would otherwise still hold what the
    // other mode's shot left in it.
    settings = RetouchSettings();
    settings.mode = mode;
    auto* dlg = new CDlgRetouchManual(settings, before, after, nullptr);
    dlg->OnInitDialog();
    dlg->show();
    return dlg;
}

// The navigator (choice -1), or its automatic (1) or manual (0) choice dialog
// over it.
QWidget* naviShot(int choice)
{
    // The frame's main view is asked for as its concrete class, because the navigator works on
    // CMainView itself; a frame without such a view ends the shot.
    CMainFrame* frame = DemoFrame();
    auto* view = frame ? dynamic_cast<CMainView*>(frame->GetMainView()) : nullptr;
    if (!view)
        return nullptr;
    // Made and set up in every case: for a choice dialog it is the object the choice belongs to,
    // although it is not shown then.
    auto* navi = new CDlgNaviRetouch(*view, frame);
    navi->OnInitDialog();
    // A negative choice stands for the navigator itself, which is then the window that main grabs.
    if (choice < 0) {
        navi->show();
        return navi;
    }
    // A choice of 1 passes true for the automatic dialog, and 0 passes false for the manual one.
    auto* dlg = new CDlgNaviRetouchChoice(choice == 1, *navi);
    dlg->OnInitDialog();
    dlg->show();
    return dlg;
}

// The input (0), output (1) or usage (2) navigator over the demo frame.
QWidget* ioNaviShot(int which)
{
    // The same way to the view as in naviShot: no frame or no CMainView means no picture.
    CMainFrame* frame = DemoFrame();
    auto* view = frame ? dynamic_cast<CMainView*>(frame->GetMainView()) : nullptr;
    if (!view)
        return nullptr;
    // The three navigators share this base class, so the set-up and the show below are written
    // once.
    CNaviDialog* navi = nullptr;
    if (which == 0)
        navi = new CDlgNaviInput(*frame, *view);
    else if (which == 1)
        navi = new CDlgNaviOutput(*frame, *view);
    else
        navi = new CDlgNaviUse(*frame, *view);
    // Called through the base class, so the navigator that was chosen does its own set-up.
    navi->OnInitDialog();
    navi->show();
    return navi;
}

// Declared ahead of its definition because the slideshow shot just below already draws with it.
QImage demoPicture(int w, int h);

// The slideshow settings with the shipped sample picture in the preview.
QWidget* slideShowSettingShot()
{
    // Fills g_ProgramDir, which the next lines read; this shot can run without the demo frame.
    InitAppPaths();
    // Static because the dialog is given its address and draws from it after this function has
    // returned.
    static CLeadEx sample;
    // 0 means the file was read. When the sample is not beside the program, a drawn picture takes
    // its place, so the shot does not fail over it.
    if (sample.LoadImageGuarded(g_ProgramDir + QStringLiteral("SlideshowSample.bmp"), 0, 1, 1, 1) != 0)
        (void)sample.SetImage(demoPicture(320, 240));
    auto* dlg = new CDlgSlideShowSetting;
    // Fixed values for every field the picture shows, set before OnInitDialog, so the result does
    // not depend on settings stored by an earlier run.
    dlg->m_nInterval = 3;
    dlg->m_bSkipMovie = true;
    dlg->m_nMovieSize = 1;
    dlg->m_nEffectStyle = 2000;
    dlg->m_nEffectP1 = 10;
    dlg->m_nEffectP2 = 50;
    dlg->m_nEffectP3 = 1;
    dlg->SetSample(&sample);
    dlg->OnInitDialog();
    dlg->show();
    return dlg;
}

QImage demoPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // Every pixel is set here, which a new QImage needs, as its content is undefined. The products
    // are formed before the division, since x / w alone would be 0 in whole numbers. At width 320,
    // red runs from 40 at x 0 to 40 + 319 * 120 / 320 = 159 at the right edge.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(40 + x * 120 / w, 80 + y * 100 / h, 160));
    QPainter p(&img);
    p.setPen(Qt::white);
    QFont f = p.font();
    // The text grows with the picture: 40 pixels at height 240, 8 at height 48. A height below 6
    // would give 0, which is no valid pixel size; the smallest picture drawn here is 32 high and
    // gets 5.
    f.setPixelSize(h / 6);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("Orrinda"));
    return img;
}

// Puts the program's own controls on one plain panel, a row of label and control for each, so that
// their painting can be checked without a dialog around them. The panel has no parent and is
// deleted by main, its children with it.
QWidget* controlsPanel()
{
    auto* w = new QWidget;
    w->setWindowTitle(QStringLiteral("コントロール"));
    auto* grid = new QGridLayout(w);
    auto* num = new CNumEdit(w);
    // A fixed number, so the picture is the same at each run.
    num->SetValue(250, 100, 0);
    grid->addWidget(new QLabel(QStringLiteral("数値入力"), w), 0, 0);
    grid->addWidget(num, 0, 1);
    auto* color = new CColorStatic(w);
    color->setText(QStringLiteral("フォルダの色を選んでください。\n\n中央揃えの複数行ラベル"));
    // A minimum size gives the text room: main calls adjustSize on this window, which would
    // otherwise shrink the label as far as its size hint allows.
    color->setMinimumSize(220, 50);
    grid->addWidget(new QLabel(QStringLiteral("ラベル"), w), 1, 0);
    grid->addWidget(color, 1, 1);
    auto* buffered = new CBufferedStatic(w);
    buffered->setText(QStringLiteral("/home/user/アルバム/2006年 夏\r\n処理中のファイル"));
    buffered->setMinimumSize(220, 40);
    grid->addWidget(new QLabel(QStringLiteral("バッファ付き"), w), 2, 0);
    grid->addWidget(buffered, 2, 1);
    // The buttons get a row of their own inside the grid's second column, because several of them
    // share one cell.
    auto* row = new QWidget(w);
    auto* rowLayout = new QHBoxLayout(row);
    const QColor swatches[]
        = {QColor(220, 40, 40), QColor(40, 160, 60), QColor(40, 80, 220), QColor(240, 200, 0)};
    for (const QColor& c : swatches) {
        auto* b = new CColorButton(row);
        // The colour is set directly on the member before the button is first painted, so no
        // repaint has to be asked for.
        b->m_color = c;
        // Fixed, so that the layout does not stretch the swatches.
        b->setFixedSize(24, 24);
        rowLayout->addWidget(b);
    }
    QImage picture(20, 20, QImage::Format_RGB32);
    // The background has the same colour that goes to SetBitmaps below as 0xFF00FF. Red and blue
    // are equal in it, so the number names the same colour whether it is read as RGB or as BGR.
    picture.fill(qRgb(255, 0, 255));
    QPainter p(&picture);
    p.setBrush(QColor(30, 120, 200));
    p.setPen(Qt::NoPen);
    // The circle starts at 2 and is 16 wide, which leaves 2 pixels of the background on each side
    // of the 20 pixel picture.
    p.drawEllipse(2, 2, 16, 16);
    // The painter has to be finished before the picture is passed to the button.
    p.end();
    auto* image = new CImageButton(row);
    image->SetBitmaps(picture, 0xFF00FF, QImage(), 0);
    image->SetTooltipText(QStringLiteral("画像ボタン"));
    image->setFixedSize(28, 28);
    rowLayout->addWidget(image);
    // Takes up the spare width at the end of the row, so that the buttons stay together at the
    // left.
    rowLayout->addStretch();
    grid->addWidget(new QLabel(QStringLiteral("ボタン"), w), 3, 0);
    grid->addWidget(row, 3, 1);
    w->show();
    return w;
}

// The viewer over the demo album's first picture: in view mode with the text
// pane and the strip, or in edit mode zoomed in with scroll bars.
QWidget* viewerShot(int mode)
{
    // The frame is needed for the open album and the folder selected in its tree, not as a window:
    // the viewer made here stands alone.
    if (!DemoFrame())
        return nullptr;
    FolderData node;
    ItemFilterData filter;
    // Gives the folder the tree has selected, normally the album's root, as DemoFrame left it.
    g_DesktopManager.GetSelection(&node, &filter);
    ItemEntry entry;
    // Opens a reading of the folder's items; from here on the loop has to be followed by EndView,
    // whichever way it ends.
    if (!g_DesktopManager.m_db.FirstFolderView(node.FolderNo))
        return nullptr;
    // Reads the folder's rows until the database reports the end or a failure, and keeps the first
    // picture among them. The rows after it are read as well but change nothing.
    for (;;) {
        // Declared inside the loop, so each row starts from empty records and cannot inherit
        // fields from the one before.
        ItemData item, page;
        ThumbData thumb, pageThumb;
        ThumbPosData pos;
        bool hasThumb = false, hasPos = false, hasPageThumb = false, atEnd = false;
        if (!g_DesktopManager.m_db.NextViewItem(
                item, thumb, hasThumb, pos, hasPos, page, pageThumb, hasPageThumb, atEnd)
            || atEnd)
            break;
        // A number of 0 or less means that no picture has been kept yet, so later pictures do not
        // replace the first.
        if (item.ItemType == IT_PICTURE && entry.Item.ItemNo <= 0)
            entry.Item = item;
    }
    (void)g_DesktopManager.m_db.EndView(); // what was read is all the shot needs
    QString folder;
    // Covers both an album without pictures and an item whose folder cannot be found. The item's
    // data is already known from the loop, so only the folder is asked for.
    if (entry.Item.ItemNo <= 0 || !g_DesktopManager.GetItemFolder(entry.Item.ItemNo, nullptr, &folder, false))
        return nullptr;
    // These two values are written to the profile before the viewer exists, because LoadSettings
    // below reads the viewer's panes from there. They stay in the profile after the shot, so each
    // shot that depends on them writes them again.
    WriteProfileInt(QStringLiteral("Viewer"), QStringLiteral("ViewerPaneMode"), 2);
    // The thumbnail strip belongs to the picture of the view mode (0); in edit mode it is switched
    // off.
    WriteProfileInt(QStringLiteral("Viewer"), QStringLiteral("ViewerShowThumbPane"), mode == 0 ? 1 : 0);
    // A viewer on its own: a browser over a list of its own, which the shot
    // never changes.
    static CItemPtrArray shown;
    // Both are static and in this order: the browser refers to the list and the viewer refers to
    // the browser, until main deletes the viewer.
    static CListItemBrowser browser(shown);
    auto* viewer = new CViewerWnd(browser);
    viewer->resize(1280, 760);
    viewer->show();
    viewer->SetViewerMode(mode);
    viewer->LoadSettings();
    // The picture is opened from the entry found above, as the viewer's own list is empty.
    viewer->OpenItem(entry, folder, QString(), IT_PICTURE);
    if (mode == 0) {
        // The strip does not come with the opened item, so it is loaded here from the folder, with
        // the shown picture as its current one.
        viewer->LoadStripItems(false, node.FolderNo, entry.Item.ItemNo);
    } else {
        // Six steps make the picture larger than the canvas, which is what brings out the scroll
        // bars.
        for (int i = 0; i < 6; ++i)
            viewer->Canvas()->StepZoom(+1);
    }
    // Gives the viewer time to lay itself out and paint before editorShot measures its picture or
    // main grabs it.
    QTest::qWait(300);
    return viewer;
}

// The editor over the demo album's first picture with one annotation of each
// kind: what = 0 the picture alone (a memo selected with its handles), 1 the
// picture's context menu open, 2 the memo's context menu open.
QWidget* editorShot(int what)
{
    // The cast is sound because viewerShot returns either null or a CViewerWnd. Mode 1 is the edit
    // mode, the one with the annotation tools.
    auto* viewer = static_cast<CViewerWnd*>(viewerShot(1));
    if (!viewer)
        return nullptr;
    CImageCanvas* canvas = viewer->Canvas();
    canvas->SetToolMode(3048);
    // Read after viewerShot has opened the picture; the annotations below are placed by these
    // measures.
    const int W = int(canvas->Picture().PictureWidth()), H = int(canvas->Picture().PictureHeight());
    // Makes an annotation from fractions of the picture's sides, so that the arrangement stays the
    // same whatever size the first picture has. On a picture of 1600 by 1200, the memo's 0.05,
    // 0.06, 0.40, 0.30 become left 80, top 72, right 640 and bottom 360. The common font is set
    // here and may be changed by each kind afterwards.
    auto at = [&](double l, double t, double r, double b) {
        AnnotationData a;
        a.Left = int(W * l), a.Top = int(H * t), a.Right = int(W * r), a.Bottom = int(H * b);
        a.PointSize = 160;
        a.Font.lfWeight = 400;
        a.Font.lfFaceName = QStringLiteral("ＭＳ 明朝");
        return a;
    };
    // Has to stay the first of the list given to SetAnnotations, as the selection and the menu
    // below reach it as Annotation(0).
    AnnotationData memo = at(0.05, 0.06, 0.40, 0.30);
    memo.Kind = AnnTextBox;
    memo.Text = QStringLiteral("運動会の朝。\n校庭に集合。");
    memo.BackColor = 0xC0FFFF;
    memo.Flags = AnnMemoFrame;
    // Larger than the size the helper gave, so that two lines of text fill the box.
    memo.PointSize = 240;
    AnnotationData marker = at(0.50, 0.10, 0.90, 0.25);
    marker.Kind = AnnHilite;
    marker.Color = 0x00FFFF;
    AnnotationData fill = at(0.70, 0.60, 0.92, 0.80);
    fill.Kind = AnnRedact;
    fill.Color = 0x202020;
    AnnotationData arrow = at(0.40, 0.40, 0.62, 0.68);
    arrow.Kind = AnnPointer;
    arrow.Flags = 4;
    arrow.LineWidth = 4;
    arrow.Color = 0x0000FF;
    // The address uses a reserved name that leads nowhere, so no real site appears in the picture.
    AnnotationData url = at(0.06, 0.82, 0.60, 0.90);
    url.Kind = AnnURL;
    url.Text = QStringLiteral("https://example.invalid/album");
    url.Color = 0xFF0000;
    url.Font.lfUnderline = 1;
    // The data comes first and the windows are made from it in the next line; the view is reset
    // after both, so that it is drawn with the annotations in place.
    canvas->AnnotationEditor().SetAnnotations({memo, marker, fill, arrow, url});
    canvas->AnnotationEditor().CreateAnnotationWindows();
    canvas->ResetView();
    // The widget that receives the mouse and in whose coordinates the annotations' rectangles are
    // given, so positions are mapped to the screen through it.
    QWidget* control = canvas->Picture().View().GetWindow();
    if (what == 1) {
        canvas->SetToolMode(3046);
        const QPoint p = control->rect().center();
        // A real press and release on the control, so the menu opened is the one the viewer builds
        // itself, by the way a user's click takes. The tool mode is set first, as it decides what
        // a click does.
        QTest::mousePress(control, Qt::RightButton, Qt::NoModifier, p);
        QTest::mouseRelease(control, Qt::RightButton, Qt::NoModifier, p);
    } else {
        // The tool mode is changed before the selection, so that the change cannot undo it.
        canvas->SetToolMode(3076);
        // Done for what 0 as well as 2: the plain shot shows the memo selected, and the menu's
        // shot adds the menu on top of that.
        canvas->AnnotationEditor().SelectAnnotation(canvas->AnnotationEditor().Annotation(0), true);
        if (what == 2) {
            // This menu is asked for directly and not through a click, so its entries are
            // refreshed by hand before it pops up.
            QMenu* menu = canvas->AnnotationEditor().AnnotationMenu(AnnTextBox);
            Commands().RefreshMenu(menu);
            // The memo's rectangle is in the control's coordinates, so its centre is mapped to the
            // screen, where a pop-up is placed.
            menu->popup(
                control->mapToGlobal(canvas->AnnotationEditor()
                                         .AnnotationWindowRect(canvas->AnnotationEditor().Annotation(0))
                                         .center()));
        }
    }
    // Lets the menu and the handles be painted before the grab.
    QTest::qWait(200);
    return viewer;
}

// The movie player with a test pattern of the FFmpeg tool opened, stopped on its
// first picture.
QWidget* viewerModeShot(int kind)
{
    // Turns the shared main window to viewer mode on the first picture of the browser's list, for
    // viewing (kind 0) or editing (kind 1). Earlier shots may have left the frame in some other
    // state, so it is first brought back to a known one: menus closed, no full screen, browser
    // mode, large thumbnails.
    CMainFrame* f = DemoFrame();
    auto* view = f ? dynamic_cast<CMainView*>(f->View()) : nullptr;
    if (!view)
        return nullptr;
    // A menu left open by an earlier shot would stand over the picture in the shot that grabs the
    // whole screen.
    for (QMenu* m : f->menuBar()->findChildren<QMenu*>())
        m->hide();
    // The command switches full screen on and off, so it is sent only when the frame is in that
    // state.
    if (f->IsFullScreen())
        f->OnCommand(32931);
    // Leaves the viewer of an earlier shot, so that opening the item below starts from the browser
    // again, with the new mode.
    view->ExitViewerMode();
    view->DataPane()->Modes().ChangeDisplayMode(DM_LARGE);
    for (qsizetype i = 0; i < DemoItems().GetSize(); ++i) {
        if (DemoItems().GetAt(i)->Item.ItemType != IT_PICTURE)
            continue;
        // Written before the item is opened, when the viewer takes up its panes. The strip is
        // shown in viewing and hidden in editing.
        WriteProfileInt(QStringLiteral("Viewer"), QStringLiteral("ViewerPaneMode"), 2);
        WriteProfileInt(QStringLiteral("Viewer"), QStringLiteral("ViewerShowThumbPane"), kind == 0 ? 1 : 0);
        // The mode has to be set before the item is opened, as the opening is what brings the
        // viewer up.
        f->m_nViewerMode = kind;
        // Opens the item by its place in the browser's list, as a double click would. The loop
        // ends here, since one picture is enough.
        view->DataPane()->OpenItemWithPassword(int(i));
        break;
    }
    // Time for the picture to be loaded and the panes to be painted.
    QTest::qWait(300);
    // Returned even if the list held no picture; the shot then shows the browser.
    return f;
}

// The demo album's pictures as the results of a similar-image (2) or a shake and
// defocus (3) search, scrolled to their end, where the search's box stands.
QWidget* searchResultsShot(int kind)
{
    // Fills the search's hit table with the album's items and invented scores, then has the
    // browser show them as a finished search. No search is run, so the picture does not depend on
    // what an analysis would find.
    CMainFrame* f = DemoFrame();
    auto* view = f ? dynamic_cast<CMainView*>(f->View()) : nullptr;
    if (!view)
        return nullptr;
    // The shot needs the window with its panes, and an earlier one may have left it in full
    // screen.
    if (f->IsFullScreen())
        f->OnCommand(32931);
    view->ExitViewerMode();
    // The thumbnail view is fixed, as the main-window-list row may have left a list without
    // thumbnails.
    view->DataPane()->Modes().ChangeDisplayMode(DM_MEDIUM);
    // The album's items as the first results' shot finds them shown: after it
    // the browser shows the emptied results, not the album's folder.
    static std::vector<qint32> items;
    // The picture a similar-image search starts from, shown beside its
    // results as a search run from the browser shows it.
    static QString source;
    // Collected at the first call and kept for the second search's shot.
    if (items.empty())
        for (qsizetype i = 0; i < DemoItems().GetSize(); ++i) {
            // Every kind of item is taken into the results, while the source picture below has to
            // be a real picture.
            const ItemData& item = DemoItems().GetAt(i)->Item;
            items.push_back(item.ItemNo);
            // The test for an empty source keeps the first picture and skips the later ones.
            if (source.isEmpty() && item.ItemType == IT_PICTURE)
                source = ItemFilePath(QDir::homePath() + QStringLiteral("/Documents/デモアルバム"), item);
        }
    CdbDatabase& db = g_DesktopManager.m_db;
    (void)db.ClearSearchHits();
    // The scores fall with the place in the list, so the results have a clear order. At i = 10 the
    // similarity is 0.99 - 0.05 = 0.94 and the shake value 12.0 - 2.0 = 10.0. Old hits were
    // cleared just before, or the results of both kinds would mix.
    for (size_t i = 0; i < items.size(); ++i) {
        const bool added = kind == 2 ? db.AddSimilarityHit(items[i], 0.99 - 0.005 * double(i))
                                     : db.AddBlurHit(items[i], 12.0 - 0.2 * double(i), -1.0);
        // One missing hit is logged and the shot goes on with the others.
        if (!added)
            std::fprintf(stderr, "search hit of item %d not added\n", int(items[i]));
    }
    // Set before the items are shown again, so that the browser knows which kind of search the
    // results belong to and which box to show with them.
    f->Settings().SearchProcType = kind;
    // A node made by hand that stands for the search results, as the tree's selection would supply
    // it.
    FolderData search;
    search.Kind = NK_SEARCH_RESULT;
    search.FolderNo = 0;
    // Reads the hits added above, so it must come after the loop.
    view->RedisplayItems(search);
    if (kind == 2)
        view->ShowSourceImage(source);
    // The scroll bar gets its range when the thumbnails are laid out; asked before that, its
    // maximum would still be the old one.
    QTest::qWait(300);
    QScrollBar* bar = view->DataPane()->ThumbWnd()->verticalScrollBar();
    // Goes to the end of the results, where the box is to be seen.
    bar->setValue(bar->maximum());
    QTest::qWait(200);
    return f;
}

// The browser shows the album's folder again after a search results' shot, as
// a click on it in the tree does: the shot leaves the search results as the
// selection, which would show them again, emptied, with the search's panes.
void ShowTreeSelection()
{
    // Serves as the after step of both search results' rows, so the frame normally exists; the
    // check covers a frame whose view is of another class.
    CMainFrame* f = DemoFrame();
    auto* view = f ? dynamic_cast<CMainView*>(f->View()) : nullptr;
    if (!view)
        return;
    (void)g_DesktopManager.m_db.ClearSearchHits();
    // The same path as in DemoFrame; the tree finds the folder by it.
    const QString album = QDir::homePath() + QStringLiteral("/Documents/デモアルバム");
    // Another folder first: the tree acts only on a change of its selection.
    view->Tree()->SelectFolderByPath(album + QStringLiteral("/旅行/京都"));
    // The step that counts: with the album selected again, DemoItems holds the album's items for
    // the shots that follow.
    view->Tree()->SelectFolderByPath(album);
}

// The print dialog over the demo album's pictures in one of its patterns; the
// settings are put back after the shot.
QWidget* printShot(int pattern, int tab = 0)
{
    // Opens the print dialog on the frame's own settings, so the values set below stay in the
    // shared frame. Each row that comes here names restorePrintSettings as its after step; a new
    // row has to do so as well.
    CMainFrame* f = DemoFrame();
    if (!f)
        return nullptr;
    // Static because the dialog works on the list after this function has returned; cleared each
    // time, since it still holds the numbers of the shot before.
    static std::vector<quint32> work;
    work.clear();
    // The kind object describes what the pattern can do, so the limit and the header below need no
    // list of pattern numbers.
    const CPrintKind& kind = PrintKindOf(pattern);
    // Collects pictures in the browser's order up to the limit: one for a pattern that takes a
    // single picture, twelve for the others. Of 20 pictures, the first 12 go in; the loop runs on
    // but adds no more.
    for (qsizetype i = 0; i < DemoItems().GetSize(); ++i)
        if (DemoItems().GetAt(i)->Item.ItemType == IT_PICTURE
            && work.size() < (kind.TakesOnePicture() ? 1u : 12u))
            work.push_back(quint32(DemoItems().GetAt(i)->Item.ItemNo));
    // A reference, not a copy. A field added to the lines below needs its counterpart in
    // restorePrintSettings if later shots must not see the change.
    MainFrameSettings& s = f->Settings();
    s.PrintPrnKind = pattern;
    s.PrintPaperSize = 9;
    s.PrintOrientation = 0;
    s.PrintTateList = 4;
    // The default pattern's shots show a header.
    s.PrintHeader = &kind == &DefaultPrintKind() ? 1 : 0;
    s.PrintHeaderText = QStringLiteral("夏休みの写真");
    s.PrintHeaderPosition = 1;
    s.PrintFooter = 1;
    s.PrintFooterPosition = 2;
    s.PrintCalStyle = 1;
    s.PrintCalBCFlg = 1;
    s.PrintCalBCSel = 1;
    // Built after the settings have been written, because it takes its first state from them.
    auto* dlg = new CDlgPrint(s, work, f);
    dlg->OnInitDialog();
    // The tabs can be switched only once OnInitDialog has built them. Their numbers, as the table
    // uses them: 0 the first page, 1 the margins, 2 the range, 3 the options.
    dlg->Tabs()->setCurrentIndex(tab);
    dlg->show();
    return dlg;
}

// The card maker over the demo album: a picture registered on the ace of
// spades, which the preview shows.
QWidget* cardMakerShot()
{
    // The registrations copied below come from the desktop entries that exist once the demo album
    // is open.
    if (!DemoFrame())
        return nullptr;
    // The card maker reads the registrations as the profile holds them.
    for (int n = 1; n <= g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM); ++n)
        if (const DesktopEntry* e = g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, n)) {
            // Entries count from 1 and the profile's keys from 0, so entry 1 is written as
            // LocalDesktopPath0. This has to be done before the dialog sets itself up and reads
            // them.
            WriteProfileString(
                QStringLiteral("Browser"), QStringLiteral("LocalDesktopPath%1").arg(n - 1), e->Path);
            // Path and volume of one entry go under the same number, or they would not belong
            // together when read.
            WriteProfileString(
                QStringLiteral("Browser"), QStringLiteral("LocalDesktopVolume%1").arg(n - 1), e->Volume);
        }
    auto* dlg = new CDlgMakeTrump;
    // A false answer means there is nothing to show. The dialog is deleted here, since main only
    // deletes windows that it is given.
    if (!dlg->OnInitDialog()) {
        delete dlg;
        return nullptr;
    }
    // Shown and waited for before the clicks, because the positions of the list's and the tree's
    // rows are right only when they have been laid out.
    dlg->show();
    (void)QTest::qWaitForWindowExposed(dlg, 3000);
    // The two lists are found by their control numbers and checked for null below, so a changed
    // number costs the registration, not the whole shot.
    auto* pictures = dlg->GetDlgItem<QListWidget>(1504);
    auto* cards = dlg->GetDlgItem<QTreeWidget>(1513);
    // The second picture is used, so at least two are needed; with fewer the dialog is shown
    // without a registration.
    if (pictures && cards && pictures->count() > 1) {
        // First click of two: it chooses the picture that the click on a card then registers.
        // Reversed, there would be no picture to register.
        QTest::mouseClick(
            pictures->viewport(), Qt::LeftButton, {}, pictures->visualItemRect(pictures->item(1)).center());
        // The first row of the tree is the card meant. The click goes 8 pixels from its left edge
        // and not to the centre, so that it stays on the cell's content however wide the column
        // is.
        const QRect cell = cards->visualRect(cards->model()->index(0, 0));
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 8, cell.center().y()));
    }
    // Also the base of cardPrintShot, which casts the result back to CDlgMakeTrump.
    return dlg;
}

// The card printing dialog over the card maker (which stays behind it until
// the shot is taken), into a PDF file as there may be no printer; with preview
// set, the preview of its pages.
QWidget* cardPrintShot(bool preview)
{
    // The card maker has to live as long as the dialog that refers to it, but main deletes only
    // the returned window. It is therefore kept here and deleted at the next call; the QPointer is
    // null when something else deleted it, and deleting null does nothing.
    static QPointer<QWidget> owner;
    delete owner.data();
    // The cast is sound, as cardMakerShot returns null or a CDlgMakeTrump.
    auto* maker = static_cast<CDlgMakeTrump*>(cardMakerShot());
    if (!maker)
        return nullptr;
    owner = maker;
    auto* dlg = new CDlgMakeTrumpPrint(*maker);
    // The output goes to a file that is named before the dialog sets itself up, so a missing
    // printer does not stop it.
    dlg->Control().PageSetup().SetOutputFileName(
        QDir::tempPath() + QStringLiteral("/orrinda-cards-shot.pdf"));
    dlg->OnInitDialog();
    dlg->show();
    // The print dialog itself is the picture wanted; main deletes it after the grab.
    if (!preview)
        return dlg;
    // For the preview, the print dialog takes the part of an owner too and is kept in the same way
    // as the card maker.
    static QPointer<QWidget> keep;
    delete keep.data();
    keep = dlg;
    // The preview shows pages of the job that is prepared here, so this comes before the preview
    // is built.
    dlg->PrepareCardJob(dlg->Control(), false);
    auto* view = new CDlgMakeTrumpPreview(*dlg);
    // A preview without pages is deleted here; the print dialog stays with the static pointer and
    // goes at the next call.
    if (!view->OnInitDialog()) {
        delete view;
        return nullptr;
    }
    view->show();
    return view;
}

// A dialog opened from the print dialog's pages: 0 header, 1 footer, 2 the
// simultaneous print. The print dialog stays behind it until the shot is taken.
QWidget* printSubShot(int which)
{
    // Builds the print dialog as owner, with the range tab (2) in front for the simultaneous print
    // and the options tab (3) for the rest. Beyond the numbers named above, 3 is the calendar
    // style, 4 the holidays, 5 the picture comment, and any higher number the layout save dialog.
    auto* owner = static_cast<CDlgPrint*>(printShot(PP_INDEX, which == 2 ? 2 : 3));
    if (!owner)
        return nullptr;
    // Hidden at once, as the picture is to show the dialog opened from it; it only has to exist.
    owner->hide();
    // Main deletes the returned dialog but not its owner, so the owner is held here and the one of
    // the previous call is deleted. The QPointer makes this harmless when that one is already
    // gone.
    static QPointer<CDlgPrint> keep;
    delete keep.data();
    keep = owner;
    if (which >= 3) {
        // Static because the dialogs take references to these and outlive this call.
        static CVSPrinter layoutControl;
        static bool holidayChanged = false;
        // The dialogs of this branch share a base class, so the set-up and the show are written
        // once below.
        CDialogBase* dlg = nullptr;
        if (which == 3)
            dlg = new CDlgCalendarStyle(*owner, layoutControl, owner);
        else if (which == 4)
            dlg = new CDlgHoliday(*owner, layoutControl, holidayChanged, owner);
        else if (which == 5)
            dlg = new CDlgPrintComment(*owner, 0, owner);
        else
            dlg = new CDlgLayoutSave(owner);
        // The comment is put on picture 0, the one the dialog was built for, before OnInitDialog
        // reads it.
        if (which == 5)
            owner->Engine().m_comments[0].text
                = QStringLiteral("夏休みに家族で出かけた海辺の写真。\n夕日がきれいでした。");
        dlg->OnInitDialog();
        dlg->show();
        return dlg;
    }
    // Handled apart from the others because this dialog may fail before it is set up, and because
    // its list is worked with after that.
    if (which == 2) {
        auto* dlg = new CDlgSimulPrint(*owner, owner);
        // The list needs its thumbnails before OnInitDialog. Without them the dialog is deleted
        // here and the shot is reported as not shown.
        if (!dlg->MakeThumbnails()) {
            delete dlg;
            return nullptr;
        }
        dlg->OnInitDialog();
        // A row is made current first, so that OnPlus has a picture to add to, as when a user
        // presses the plus button.
        dlg->List()->setCurrentRow(0);
        dlg->OnPlus();
        dlg->show();
        return dlg;
    }
    // Reached for 0 (header) and 1 (footer). The cast counts on page 3 of the print dialog being
    // the options page, so a change in the order of its pages has to be followed here.
    auto* dlg
        = new CDlgPrintHeaderFooter(*owner, *static_cast<CDlgPrintOption*>(owner->Page(3)), which, owner);
    dlg->OnInitDialog();
    dlg->show();
    return dlg;
}

// The print dialog's preview (mode 0) or manual layout (mode 1; the calendar
// setting for the calendar pattern), its first page drawn; the layout shows a
// picture selected. The print dialog stays behind it until the shot is taken.
QWidget* manualLayoutShot(int mode, int pattern)
{
    // The print dialog supplies the engine and the settings on which the layout window works.
    auto* owner = static_cast<CDlgPrint*>(printShot(pattern));
    if (!owner)
        return nullptr;
    owner->hide();
    // Held as in printSubShot: the layout window uses the print dialog's parts, so this may go
    // only after that window, at the next call.
    static QPointer<CDlgPrint> keep;
    delete keep.data();
    keep = owner;
    // A window of its own (the shot deletes it), on the print dialog's parts.
    auto* ml = new CDlgManualLayout(*owner);
    // The mode is set before OnInitDialog, which builds the window for the preview or for the
    // layout.
    ml->m_nMode = mode;
    ml->m_bReady = 0;
    ml->OnInitDialog();
    ml->show();
    // The first page is drawn while the event loop runs; before that the engine's picture list
    // read below could still be empty.
    QTest::qWait(300);
    // A picture is selected only in the layout mode, and not for the calendar, whose window shows
    // the calendar's setting. The test for an empty list protects the access to the first picture.
    if (mode != 0 && !PrintKindOf(pattern).HasCalendar() && !owner->Engine().m_pictures.empty()) {
        const PicturePart& p = owner->Engine().m_pictures[0];
        // The middle of the picture's box: with left 20 and width 60 the point lies at 50. The
        // middle is used because a point near the edge could take hold of a handle.
        const QPointF centre(p.left + p.width / 2, p.top + p.height / 2);
        // Press and release at the same point make a click, which selects; a different second
        // point would drag the picture.
        ml->OnPreviewMouseDown(1, Qt::NoModifier, centre);
        ml->OnPreviewMouseUp(1, Qt::NoModifier, centre);
    }
    return ml;
}

// The layout load dialog over two saved layouts of each kind.
QWidget* layoutLoadShot()
{
    // The album pattern is used because its layouts are the ones the dialog offers to load.
    auto* owner = static_cast<CDlgPrint*>(printShot(PP_ALBUM));
    if (!owner)
        return nullptr;
    owner->hide();
    // The same holding of the owner as in printSubShot and manualLayoutShot.
    static QPointer<CDlgPrint> keep;
    delete keep.data();
    keep = owner;
    // Makes the base folder along the way, as mkpath creates missing parents, so both loops below
    // have a place to write to.
    QDir().mkpath(LayoutBaseFolder() + QStringLiteral("/PictureLayout"));
    // One record serves both kinds: it is written as a plain layout of 4 by 6 first, then changed
    // into a layout with photos and written to the subfolder.
    PrintLayoutFile f;
    f.rows = 4;
    f.cols = 6;
    f.paperSize = 9;
    for (const char* name : {"layout1", "夏休み"})
        (void)WritePrintLayoutFile(LayoutBaseFolder() + u'/' + QString::fromUtf8(name) + ".csv", f, 0, 0);
    // Must stay after the first loop, or the plain layouts would be saved as the other kind.
    f.kind = LFK_PHOTOS_AND_LAYOUT;
    f.pattern = 1;
    f.rows = 6;
    f.cols = 1;
    for (const char* name : {"アルバム2024", "家族旅行"})
        (void)WritePrintLayoutFile(
            LayoutBaseFolder() + "/PictureLayout/" + QString::fromUtf8(name) + ".csv", f, 0, 0);
    // Built after the files were written, so that it finds them when it fills its lists.
    auto* dlg = new CDlgLayoutLoad(LayoutBaseFolder(), owner);
    dlg->OnInitDialog();
    dlg->show();
    return dlg;
}

// The after step of the rows built on printShot. It sets fields back to the program's defaults,
// not to what they were before the shot, so it needs no saved copy and may run any number of
// times.
void restorePrintSettings()
{
    if (CMainFrame* f = DemoFrame()) {
        // A fresh settings object supplies the defaults, so they are not written down a second
        // time here.
        const MainFrameSettings defaults;
        // Copied field by field and not as a whole, because the frame's other settings, such as
        // the search kind, have to stay as they are.
        MainFrameSettings& s = f->Settings();
        s.PrintPrnKind = defaults.PrintPrnKind;
        s.PrintTateList = defaults.PrintTateList;
        s.PrintHeader = defaults.PrintHeader;
        s.PrintHeaderText = defaults.PrintHeaderText;
        s.PrintHeaderPosition = defaults.PrintHeaderPosition;
        s.PrintFooter = defaults.PrintFooter;
        s.PrintFooterPosition = defaults.PrintFooterPosition;
        s.PrintCalStyle = defaults.PrintCalStyle;
        s.PrintCalBCFlg = defaults.PrintCalBCFlg;
        s.PrintCalBCSel = defaults.PrintCalBCSel;
    }
}

// Makes a short video with the ffmpeg tool, opens it in a player window of its own and waits for
// the first picture. Without the tool the shot is reported as not shown; a video that does not
// open still gives a picture of the empty player.
QWidget* moviePlayerShot()
{
    // Static, so that the file stays while the player has it open; the folder is removed when the
    // process ends.
    static QTemporaryDir dir;
    const QString video = dir.path() + QStringLiteral("/花火.mp4");
    QProcess ffmpeg;
    // The test source draws 3 seconds of 25 pictures a second, 75 in all, so no sample video has
    // to be shipped. The pixel format is set because the source's own is one that many players do
    // not take. The file is overwritten if it exists.
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=320x240:rate=25:duration=3"), QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"), video});
    // Waiting also fails when the program could not be started, so a missing ffmpeg and one that
    // hangs for a minute end in the same place. The exit code covers a run that finished with an
    // error.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return nullptr;
    auto* player = new CMoviePlayerWnd;
    player->resize(640, 480);
    player->Reset();
    player->show();
    // Returned instead of null, so that the player's look without a video can still be checked.
    if (!player->Open(video, QStringLiteral("mp4"), false, true))
        return player;
    // Decoding runs beside the event loop, so the wait is for a first picture and not for a fixed
    // time; after 15 seconds the shot is taken as it is.
    if (!QTest::qWaitFor([player] { return !player->GetCurrentFrame().isNull(); }, 15000))
        qWarning("movie player: no frame within 15 s; the picture shows an empty player");
    return player;
}

// The video correction dialog on a video of the demo album, "セピア" chosen and
// its preview playing beside the video.
QWidget* correctMovieShot()
{
    // The picture is needed for its folder: the video is put beside it and entered in the same
    // album folder.
    const qint32 pictureNo = DemoPictureNo();
    ItemData picture;
    QString folder;
    if (pictureNo == 0 || !g_DesktopManager.GetItemFolder(pictureNo, &picture, &folder, false))
        return nullptr;
    // The correction needs a converter, which DemoFrame does not register. The player factory is
    // named again along with it and takes the place of the first one; both are static, as the
    // seams hold their addresses.
    static MoviePlayerFactory players;
    static VideoConverterFactory converters;
    RegisterSeams(SeamSet().set<IMoviePlayerFactory>(&players).set<IVideoConverterFactory>(&converters));
    // The file's name has to agree with the title and extension of the item entered below, as an
    // item's file is found as folder, title, dot and extension.
    const QString video = folder + QStringLiteral("花火.mpg");
    QProcess ffmpeg;
    // Six seconds, longer than the other test video, so that the preview still has something to
    // play while the sample is made twice.
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=size=320x240:rate=25:duration=6"), QStringLiteral("-c:v"),
            QStringLiteral("mpeg1video"), QStringLiteral("-q:v"), QStringLiteral("3"), video});
    // Checked before the album is touched, so a failed run leaves no entry without a file.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return nullptr;
    ItemData item;
    item.Title = QStringLiteral("花火");
    item.Ext = QStringLiteral("mpg");
    item.ItemType = IT_VIDEO;
    // The picture's own folder, where the video was written.
    item.FolderNo = picture.FolderNo;
    item.ItemDateTime = COleDateTime(QDateTime::currentDateTime());
    // Adding the item also gives it its number, which the thumbnail and the dialog use from here
    // on.
    if (!g_DesktopManager.m_db.AddItem(item))
        return nullptr;
    ThumbData thumb;
    // Can be filled only after AddItem, as the number is not known before.
    thumb.ItemNo = item.ItemNo;
    thumb.ThumbSizeX = thumb.ThumbSizeY = 8;
    thumb.ThumbData = QByteArray("thumbnail");
    (void)g_DesktopManager.m_db.AddThumbnail(thumb);
    // The reference to the local item is fine, as the fill function runs before modal returns.
    auto* dlg = modal<CDlgCorrectMovie>([&item](CDlgCorrectMovie* d) { d->m_nItemNo = item.ItemNo; });
    (void)QTest::qWaitFor([dlg] { return dlg->SampleReady(); }, 30000);
    // Chosen after the first sample was ready, so that the click does not fall into the making of
    // it; the second wait below is for the sample with the effect.
    if (auto* sepia = dlg->GetDlgItem<QPushButton>(CDlgCorrectMovie::IDC_SEPIA))
        sepia->click();
    (void)QTest::qWaitFor([dlg] { return dlg->SampleReady(); }, 30000);
    // Time for the preview to start playing, so that the picture shows a frame of it.
    QTest::qWait(1500);
    return dlg;
}

// The list of shots in the order they are taken. Main walks this table and not the arguments, so
// the order holds for a chosen few as well. It matters, because the main-window rows share one
// frame: a row has to bring the frame into the state it needs, or put it back with its after step.
// A name in a selection must not count on an earlier row having run.
const std::vector<Shot>& shots()
{
    static const std::vector<Shot> table = {
        {"dlgprogress",
            [] {
                // Position 84 of 200 fills the bar to 42 percent.
                return progress<CDlgProgress>([](CDlgProgress* d) {
                    d->SetRange(0, 200);
                    d->SetPos(84);
                });
            }},
        {"dlgprogressstatus",
            [] {
                return progress<CDlgProgressStatus>([](CDlgProgressStatus* d) {
                    d->setWindowTitle(QStringLiteral("エクスポート"));
                    d->SetText(QStringLiteral("IMG_0123.JPG を変換しています..."));
                    d->SetPos(57);
                });
            }},
        {"dlgcopyprogress",
            [] {
                return progress<CDlgCopyProgress>([](CDlgCopyProgress* d) {
                    d->SetOperation(3);
                    d->SetTexts(QStringLiteral("夏休み_海辺の写真_001.jpg"),
                        QStringLiteral("12 ファイル中 3 ファイル目"));
                });
            }},
        {"dlgimportprogress",
            [] {
                return progress<CDlgImportProgress>([](CDlgImportProgress* d) {
                    // The second of three files is in work and one is done, so the bar stands at 1
                    // of 3.
                    d->SetFileCount(2, 3);
                    d->SetFileName(QStringLiteral("DSC00042.JPG"));
                    d->SetRange(0, 3);
                    d->SetPos(1);
                });
            }},
        {"dlgprogresstext",
            [] {
                return progress<CDlgProgressText>([](CDlgProgressText* d) {
                    d->SetText(QStringLiteral("類似画像を検索しています..."));
                    d->SetPos(30);
                });
            }},
        // The wait while the office suite starts with the pictures' document.
        {"office-start-wait",
            [] {
                return progress<CDlgProgressText>([](CDlgProgressText* d) {
                    // Sets the box up with the office transfer's own function, so a change there
                    // shows in this picture. The range and position after it give 180 of 600, a
                    // bar at 30 percent.
                    SetUpOfficeStartWaitBox(*d, 1);
                    d->SetRange(0, 600);
                    d->SetPos(180);
                });
            }},
        {"dlgrefresh",
            [] {
                return progress<CDlgRefresh>(
                    [](CDlgRefresh* d) { d->SetStatusText(QStringLiteral("再表示処理中")); });
            }},
        {"dlgmultipurpose",
            [] {
                return progress<CDlgMultiPurpose>([](CDlgMultiPurpose* d) {
                    d->setWindowTitle(QStringLiteral("バックアップ"));
                    d->SetMessage(0,
                        QStringLiteral("データベースのバックアップ作業中です。\r\nしばらくお待ちください。"));
                    d->SetMessage(1, QStringLiteral("/home/user/Documents/Orrinda/マイアルバム"));
                });
            }},
        {"dlgprogressnocancel",
            [] {
                // Built by hand and not with progress<>, because the text goes to the constructor
                // and the template makes its window without arguments.
                auto* d = new CDlgProgressNoCancel(QStringLiteral("インポート中です。"));
                d->Create(nullptr);
                d->SetPos(100);
                return static_cast<QWidget*>(d);
            }},
        {"repairprogress",
            [] {
                // A damaged album's repair, as its window shows it once it has
                // gone on for a moment: the plain bar under the album file's caption.
                auto* d = new CDlgProgress(QStringLiteral("管理ファイル"));
                d->Create(nullptr);
                // 420 of 1000 puts the bar at 42 percent.
                d->SetRange(0, 1000);
                d->SetPos(420);
                return static_cast<QWidget*>(d);
            }},
        {"dlgyesnoall",
            [] {
                return modal<CDlgYesNoAll>([](CDlgYesNoAll* d) {
                    d->m_strCaption = AppTitle();
                    d->m_strMessage = QStringLiteral(
                        "フォルダ「E:"
                        "\\写真\\2006年」のドライブが見つかりません。\nこのフォルダの登録を削除しますか?");
                });
            }},
        {"dlgmediaswap",
            [] {
                return modal<CDlgMediaSwap>([](CDlgMediaSwap* d) {
                    d->m_strLabel = QStringLiteral("PHOTO_2006");
                    d->m_strSerial = CDlgMediaSwap::FormatSerial(0x1A2B3C4D);
                });
            }},
        {"dlgdebuginfo",
            [] {
                return modal<CDlgDebugInfo>([](CDlgDebugInfo* d) {
                    d->m_strItemNo = QStringLiteral("1024");
                    d->m_strItemType = QStringLiteral("1");
                    d->m_strFolderNo = QStringLiteral("17");
                });
            }},
        // The dialogs the item commands open: the format conversion with a
        // JPEG's format chosen, and the two password dialogs.
        {"dlgfileconvert",
            [] {
                return modal<CDlgFileConvert>([](CDlgFileConvert* d) {
                    d->m_nFormat = 10;
                    d->m_nBits = -1;
                    d->m_nQuality = -1;
                });
            }},
        {"dlgencryptpassword", [] { return modal<CDlgEncryptPassword>([](CDlgEncryptPassword*) {}); }},
        {"dlgdecryptpassword", [] { return modal<CDlgDecryptPassword>([](CDlgDecryptPassword*) {}); }},
        // The same two as the album tree's folder encryption opens them, with
        // the check box for the folders below.
        {"dlgencryptpassword_folder",
            [] {
                return modal<CDlgEncryptPassword>([](CDlgEncryptPassword* d) { d->m_bShowSubFolder = 1; });
            }},
        {"dlgdecryptpassword_folder",
            [] {
                return modal<CDlgDecryptPassword>([](CDlgDecryptPassword* d) { d->m_bShowSubFolder = 1; });
            }},
        {"dlgexport2",
            [] {
                // The export dialog over a folder of pictures, for a picture
                // whose long side is 1600.
                static QTemporaryDir folder;
                // The files are made before the dialog, so that its list has something to show.
                // The suggested name below is not among them, so no question about overwriting is
                // in play.
                for (const char* name : {"海.jpg", "運動会.jpg"})
                    demoPicture(64, 48).save(folder.path() + u'/' + QString::fromUtf8(name), "JPEG");
                auto* dlg = new CDlgExport2(folder.path() + QStringLiteral("/花火.jpg"));
                // The fields are set between the constructor and OnInitDialog, written out here
                // because modal<> cannot pass a constructor argument.
                dlg->m_nMode = 1;
                dlg->m_nCompression = 13;
                dlg->m_nLongSide = 1600;
                dlg->m_bAnnotation = 1;
                dlg->m_strDefaultExt = QStringLiteral("jpg");
                dlg->OnInitDialog();
                dlg->resize(720, 560);
                dlg->show();
                return static_cast<QWidget*>(dlg);
            }},
        {"dlgexporticon",
            [] {
                // The icon maker's save dialog over a folder of icons.
                static QTemporaryDir folder;
                // Real icon files, as the list is to show what the icon maker would find in its
                // folder.
                for (const char* name : {"海.ico", "運動会.ico"})
                    demoPicture(32, 32).save(folder.path() + u'/' + QString::fromUtf8(name), "ICO");
                auto* dlg = new CDlgExportIcon(folder.path() + QStringLiteral("/花火.ico"));
                dlg->m_bAnnotation = 1;
                dlg->OnInitDialog();
                dlg->resize(720, 480);
                dlg->show();
                return static_cast<QWidget*>(dlg);
            }},
        {"dlgimport",
            [] {
                // The import command's dialog over a folder of pictures.
                static QTemporaryDir folder;
                // Each file is written as a JPEG whatever its name says; only the names matter to
                // the list. The format has to be given, as Qt could not tell it from .mp4 or .txt.
                for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "海.jpg", "運動会.mp4", "memo.txt"})
                    demoPicture(64, 48).save(folder.path() + u'/' + QString::fromUtf8(name), "JPEG");
                // The dialog opens in the folder of the last import, so this is set before it is
                // made.
                g_strLastImportDir = folder.path() + u'/';
                auto dlg = MakeImportDialog(nullptr, 10);
                dlg->resize(640, 420);
                dlg->show();
                // The dialog comes in a smart pointer, which gives it up here so that main can
                // delete it.
                return static_cast<QWidget*>(dlg.release());
            }},
        {"dlgtakeovernotice",
            [] {
                auto* d = new CDlgTakeOverNotice;
                d->Create();
                return static_cast<QWidget*>(d);
            }},
        {"splash",
            []() -> QWidget* {
                static QTemporaryDir dir;
                // The splash reads its picture from the folder passed below under this fixed name,
                // so the drawn one is saved there first.
                demoPicture(360, 220).save(dir.filePath(QStringLiteral("Splash.bmp")), "BMP");
                // Allowed before it is shown, as a splash that is not allowed would not come up.
                CSplashWnd::SetSplashAllowed(true);
                if (!CSplashWnd::ShowSplash(nullptr, dir.path()))
                    return nullptr;
                // The window is made inside ShowSplash, so it is fetched from the class
                // afterwards.
                return CSplashWnd::Current();
            }},
        {"controls", [] { return controlsPanel(); }},
        {"movieplayer", [] { return moviePlayerShot(); }, true},
        {"viewer", [] { return viewerShot(0); }, true},
        {"viewer-edit", [] { return viewerShot(1); }, true},
        {"viewer-annotations", [] { return editorShot(0); }, true},
        {"viewer-imagepopup", [] { return editorShot(1); }, true, true},
        {"viewer-annotationmenu", [] { return editorShot(2); }, true, true},
        {"dlgdrawsetting",
            []() -> QWidget* {
                auto* bar = new CDlgDrawSetting;
                // The bar is arranged for the tool and given its stored settings first; the
                // colours come after that, or the loading would replace them.
                bar->ArrangeForTool(9);
                bar->LoadToolSettings(9);
                bar->m_outColor = 0x0000C0;
                bar->m_inColor = 0x80FFFF;
                bar->show();
                return bar;
            }},
        {"dlgtrimming",
            [] {
                return modal<CDlgTrimming>([](CDlgTrimming* d) {
                    // Static because the dialog's bitmap is taken from this picture, which has to
                    // outlive the fill function.
                    static CLeadEx part;
                    part.SetImage(demoPicture(480, 300));
                    // The region covers the whole drawn picture, 480 by 300, so the cut-out shown
                    // is the full picture.
                    part.Region().SetRegionRect(0, 0, 480, 300, 0);
                    d->m_hBitmap = part.RegionBitmap();
                });
            }},
        {"dlgmosaic",
            [] {
                return modal<CDlgMosaic>([](CDlgMosaic* d) {
                    static CLeadEx part;
                    part.SetImage(demoPicture(200, 140));
                    // The region has the size of the picture drawn above; the two have to be
                    // changed together.
                    part.Region().SetRegionRect(0, 0, 200, 140, 0);
                    d->m_hBitmap = part.RegionBitmap();
                });
            }},
        {"dlgmakestandbyimage",
            [] {
                return modal<CDlgMakeStandbyImage>([](CDlgMakeStandbyImage* d) {
                    // The lists shipped beside the program.
                    d->m_strListDir = QCoreApplication::applicationDirPath() + u'/';
                    d->m_nCarrierNo = 1;
                    d->m_strModelName = QStringLiteral("標準 QVGA");
                    d->m_nWidth = 240;
                    d->m_nHeight = 320;
                });
            }},
        {"dlgmakeicon", [] { return modal<CDlgMakeIcon>([](CDlgMakeIcon*) {}); }},
        {"dlgmakewallpaper",
            [] {
                return modal<CDlgMakeWallpaper>([](CDlgMakeWallpaper* d) {
                    d->m_nPosition = 0;
                    d->m_strName = QStringLiteral("OQF_壁紙");
                });
            }},
        {"preferences-scan", [] { return preferencesPage(0); }},
        {"preferences-image", [] { return preferencesPage(1); }},
        {"preferences-show", [] { return preferencesPage(2); }},
        {"preferences-viewer", [] { return preferencesPage(3); }},
        {"preferences-color", [] { return preferencesPage(4); }},
        {"preferences-exif", [] { return preferencesPage(5); }},
        {"preferences-import", [] { return preferencesPage(6); }},
        {"preferences-tag", [] { return preferencesPage(7); }},
        {"preferences-thumb", [] { return preferencesPage(8); }},
        {"preferences-debug", [] { return preferencesPage(9); }},
        {"dlgapplaunchsetting",
            [] {
                return modal<CDlgAppLaunchSetting>([](CDlgAppLaunchSetting* d) {
                    d->m_strAppRegPath
                        = QCoreApplication::applicationDirPath() + QStringLiteral("/AppReg.dat");
                });
            }},
        {"dlgupdateprogress",
            [] {
                auto* d = new CDlgUpdateProgress;
                d->SetText(QStringLiteral("アップデータ(R2a)のダウンロード中..."));
                d->SetPos(40);
                d->show();
                return static_cast<QWidget*>(d);
            }},
        {"dlgwaitanimation",
            [] {
                return static_cast<QWidget*>(new CDlgWaitAnimation(
                    QStringLiteral("サーバに接続中です。"), QString(), false, 0, nullptr));
            }},
        {"aboutdlg", [] { return modal<CAboutDlg>([](CAboutDlg*) {}); }},
        // The help window over the shipped pages, on a page with a picture.
        {"helpwindow",
            []() -> QWidget* {
                // Needed for g_ProgramDir, from which both help pages are found.
                InitAppPaths();
                auto* help = new CHelpWindow;
                // Opens the help at its start page, as the program does; a false answer means the
                // pages are not there and gives up the shot.
                if (!help->ShowPage(g_ProgramDir + QStringLiteral("help/index.html")))
                    return nullptr;
                // The second step goes to the page with a picture directly in the browser, once
                // the window has proved to work.
                help->Browser()->setSource(
                    QUrl::fromLocalFile(g_ProgramDir + QStringLiteral("help/browser.html")));
                return static_cast<QWidget*>(help);
            },
            true},
        {"dlgproperty",
            [] {
                return modal<CDlgProperty>([](CDlgProperty* d) {
                    d->m_strFileName = QStringLiteral("マイ ドキュメント/写真/運動会.jpg");
                    d->m_strImageSize = QStringLiteral("幅 1600 ピクセル x 高さ 1200 ピクセル");
                    d->m_strFormat = QStringLiteral("JPEG");
                    d->m_strColors = QStringLiteral("1677万色");
                    d->m_strXResolution = d->m_strYResolution = QStringLiteral("72");
                    d->m_strCreator = QStringLiteral("hanako");
                    d->m_strComment = QStringLiteral("秋の運動会。");
                    // The time in this text is the same as in the date fields below, which hold it
                    // in parts and without leading zeros, so the dialog does not contradict
                    // itself.
                    d->m_strExif = QStringLiteral("撮影日時    : 2006/10/08 10:21:05\nメーカー名  : Demo\n"
                                                  "機種名      : Demo 100\n露出時間    : 1/250");
                    d->m_strYear = QStringLiteral("2006");
                    d->m_strMonth = QStringLiteral("10");
                    d->m_strDay = QStringLiteral("8");
                    d->m_strHour = QStringLiteral("10");
                    d->m_strMinute = QStringLiteral("21");
                    d->m_strSecond = QStringLiteral("5");
                    d->m_bFavorite = {1, 0, 1, 0, 0, 0};
                    d->m_Picture = demoPicture(320, 240);
                });
            }},
        {"dlgeditcomment",
            [] {
                return modal<CDlgEditComment>([](CDlgEditComment* d) {
                    d->m_strTitle = QStringLiteral("運動会.jpg");
                    d->m_strComment = QStringLiteral("秋の運動会。\n徒競走で一等。");
                    d->m_Picture = demoPicture(200, 150);
                });
            }},
        {"dlgshotdateall",
            [] {
                return modal<CDlgShotDateAll>([](CDlgShotDateAll* d) {
                    d->m_strYear = QStringLiteral("2006");
                    d->m_strMonth = QStringLiteral("10");
                    d->m_strDay = QStringLiteral("8");
                });
            }},
        {"dlgfavoriteregist",
            [] {
                return modal<CDlgFavoriteRegist>([](CDlgFavoriteRegist* d) {
                    d->m_nState = {1, 0, 2, 0, 0, 1};
                });
            }},
        {"dlgrenameall", [] { return modal<CDlgRenameAll>([](CDlgRenameAll*) {}); }},
        {"dlgpagesort",
            [] {
                return modal<CDlgPageSort>([](CDlgPageSort* d) {
                    // Makes four pages by hand, titled 1 to 4, so the sorting dialog needs no
                    // album.
                    for (int i = 1; i <= 4; ++i) {
                        ItemData page;
                        page.Title = QStringLiteral("見積書の%1頁目").arg(i);
                        page.Ext = QStringLiteral("tif");
                        page.ItemType = IT_PICTURE;
                        d->m_pages.push_back(page);
                    }
                });
            }},
        {"dlgtitlechange",
            []() -> QWidget* {
                // The demo album's stack.
                if (!DemoFrame())
                    return nullptr;
                // Looks for the first stack in what the browser shows; the loop returns from
                // inside, so reaching its end means there is none.
                for (qsizetype i = 0; i < DemoItems().GetSize(); ++i) {
                    const ItemData& item = DemoItems().GetAt(i)->Item;
                    if (item.ItemType != IT_STACK)
                        continue;
                    QString dir;
                    // The dialog needs the folder's path, which is looked up from the item's
                    // folder number.
                    if (!g_DesktopManager.GetFolderDirByNo(item.FolderNo, &dir, false))
                        return nullptr;
                    return modal<CDlgTitleChange>([&](CDlgTitleChange* d) {
                        d->m_nStackNo = item.ItemNo;
                        // The path is passed without a closing separator: "/a/b/" becomes "/a/b",
                        // and one without it stays as it is.
                        d->m_strDir = dir.endsWith(u'/') ? dir.chopped(1) : dir;
                    });
                }
                return nullptr;
            }},
        {"dlgprint", [] { return printShot(PP_INDEX); }, false, false, [] { restorePrintSettings(); }},
        {"dlgprint-album", [] { return printShot(PP_ALBUM); }, false, false, [] { restorePrintSettings(); }},
        {"dlgprint-calendar", [] { return printShot(PP_CALENDAR); }, false, false,
            [] { restorePrintSettings(); }},
        {"dlgprint-margin", [] { return printShot(PP_INDEX, 1); }, false, false,
            [] { restorePrintSettings(); }},
        {"dlgprint-range", [] { return printShot(PP_INDEX, 2); }, false, false,
            [] { restorePrintSettings(); }},
        {"dlgprint-option", [] { return printShot(PP_INDEX, 3); }, false, false,
            [] { restorePrintSettings(); }},
        {"dlgprint-album-layout", [] { return printShot(PP_ALBUM, 0); }, false, false,
            [] { restorePrintSettings(); }},
        {"dlgprintheader", [] { return printSubShot(0); }, false, false, [] { restorePrintSettings(); }},
        {"dlgprintfooter", [] { return printSubShot(1); }, false, false, [] { restorePrintSettings(); }},
        {"dlgsimulprint", [] { return printSubShot(2); }, false, false, [] { restorePrintSettings(); }},
        {"dlgcalendarstyle", [] { return printSubShot(3); }, false, false, [] { restorePrintSettings(); }},
        {"dlgholiday", [] { return printSubShot(4); }, false, false, [] { restorePrintSettings(); }},
        {"dlgprintcomment", [] { return printSubShot(5); }, false, false, [] { restorePrintSettings(); }},
        {"dlglayoutsave", [] { return printSubShot(6); }, false, false, [] { restorePrintSettings(); }},
        {"dlgmanuallayout-preview", [] { return manualLayoutShot(0, PP_INDEX); }, true, false,
            [] { restorePrintSettings(); }},
        {"dlgmanuallayout-layout", [] { return manualLayoutShot(1, PP_ALBUM); }, true, false,
            [] { restorePrintSettings(); }},
        {"dlgmanuallayout-calendar", [] { return manualLayoutShot(1, PP_CALENDAR); }, true, false,
            [] { restorePrintSettings(); }},
        {"dlglayoutload", [] { return layoutLoadShot(); }, false, false, [] { restorePrintSettings(); }},
        {"dlgmaketrump", [] { return cardMakerShot(); }},
        {"dlgmaketrumpprint", [] { return cardPrintShot(false); }},
        {"dlgmaketrumppreview", [] { return cardPrintShot(true); }, true},
        {"main-window", [] { return static_cast<QWidget*>(DemoFrame()); }, true},
        {"main-window-menu",
            []() -> QWidget* {
                CMainFrame* f = DemoFrame();
                if (!f)
                    return nullptr;
                // Menu 0 is the leftmost of the bar. It stays open after the build, for the grab
                // of the whole screen.
                OpenBarMenu(f, 0);
                return f;
            },
            true, true},
        // The View menu open with the pointer on アルバム登録の追加: its prompt on
        // the status bar, the refresh commands below it.
        {"main-window-viewmenu",
            []() -> QWidget* {
                CMainFrame* f = DemoFrame();
                if (!f)
                    return nullptr;
                // The row before may have left its menu open, and two open menus would overlap in
                // the picture.
                for (QMenu* m : f->menuBar()->findChildren<QMenu*>())
                    m->hide();
                QMenu* menu = OpenBarMenu(f, 2);
                // The entry is found by its command number, kept in the action's data, so its
                // place in the menu and its text may change. Making it active is what brings its
                // prompt to the status bar.
                for (QAction* a : menu->actions())
                    if (a->data().toInt() == 32774)
                        menu->setActiveAction(a);
                QTest::qWait(100);
                return f;
            },
            true, true},
        // The thumbnail pane's menu of a cell, opened as a right click opens it.
        {"thumbnail-cell-menu",
            []() -> QWidget* {
                CMainFrame* f = DemoFrame();
                if (!f)
                    return nullptr;
                // Counts on the view factory in DemoFrame, which makes a CMainView and nothing
                // else.
                auto* view = static_cast<CMainView*>(f->View()->Widget());
                CDataThumbWnd* thumbs = view->DataPane()->ThumbWnd();
                // The menu bar's menu of the shot before stays open otherwise.
                for (QMenu* m : f->menuBar()->findChildren<QMenu*>())
                    m->hide();
                // The menu is opened on the second cell, so with fewer cells the frame is shown
                // without a menu.
                if (thumbs->CellCount() < 2)
                    return f;
                // Selected first, as a right click would do, so that the menu is built for a
                // selected cell.
                thumbs->Cell(1)->SetSelected(true);
                int target = 1;
                // Taken out of its smart pointer, because the menu has to stay open after this
                // function; from here WA_DeleteOnClose takes care of it.
                QMenu* menu = thumbs->Menus().BuildCellMenu(1, &target).release();
                // The cell's rectangle counts from the top of the whole content. Taking off the
                // scroll offset gives its place in the visible part: a cell at 500 with the
                // content scrolled by 300 lies at 200.
                const QRect cell
                    = thumbs->Cell(1)->ContentRect().translated(-thumbs->Layout().ScrollOffset());
                // Main closes open menus after the grab, and this makes that close delete the menu
                // too.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(thumbs->viewport()->mapToGlobal(cell.center()));
                QTest::qWait(100);
                return f;
            },
            true, true},
        // The preview pane's movie player on the demo video, its item menu open
        // as a right click opens it.
        {"movieplayer-itemmenu",
            []() -> QWidget* {
                CMainFrame* f = DemoFrame();
                auto* view = f ? dynamic_cast<CMainView*>(f->View()) : nullptr;
                // From here on a missing part is logged and the frame returned as it is, so the
                // shot is still saved and the log says what it lacks.
                if (!view || !view->Preview()) {
                    qWarning("movie player menu: no main view");
                    return f;
                }
                for (QMenu* m : f->menuBar()->findChildren<QMenu*>())
                    m->hide();
                // -1 means no video found yet; the loop's condition stops the search at the first
                // one.
                int video = -1;
                for (qsizetype i = 0; i < DemoItems().GetSize() && video < 0; ++i)
                    if (DemoItems().GetAt(i)->Item.ItemType == IT_VIDEO)
                        video = int(i);
                if (video < 0) {
                    qWarning("movie player menu: the demo album has no video");
                    return f;
                }
                // Selecting the item in the preview is what starts the reading of the movie.
                view->Preview()->SelectItem(true, video);
                auto* player = dynamic_cast<CMoviePlayerWnd*>(&view->Preview()->Movie());
                // The preview reads the movie in the background: it opens once read.
                if (player
                    && !QTest::qWaitFor([player] { return player->GetOpeningPath().isEmpty(); }, 15000))
                    qWarning("movie player menu: the movie was not read within 15 s");
                // Asked only after the wait above: a negative index now means that the movie did
                // not open, not that it is still being read.
                if (!player || player->GetItemIndex() < 0) {
                    qWarning("movie player menu: the preview shows no playable video");
                    return f;
                }
                // The menu is to stand over a picture of the video and not over an empty player;
                // without a frame the shot goes on after 15 seconds.
                if (!QTest::qWaitFor([player] { return !player->GetCurrentFrame().isNull(); }, 15000))
                    qWarning("movie player menu: no frame within 15 s");
                QMenu* menu = view->Preview()->BuildItemMenu(player->GetItemIndex(), false).release();
                if (!menu)
                    return f;
                // As for the cell menu, closing it in main also deletes it.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                // Before the movie has a size its rectangle is empty, and the whole player serves
                // to find the middle.
                const QRect box = player->GetMovieRect().isEmpty() ? player->rect() : player->GetMovieRect();
                menu->popup(player->mapToGlobal(box.center()));
                QTest::qWait(100);
                // The turns open beside the menu.
                for (QAction* a : menu->actions())
                    if (a->menu())
                        menu->setActiveAction(a);
                QTest::qWait(100);
                return f;
            },
            true, true},
        {"main-window-fullscreen",
            []() -> QWidget* {
                CMainFrame* f = DemoFrame();
                if (!f)
                    return nullptr;
                for (QMenu* m : f->menuBar()->findChildren<QMenu*>())
                    m->hide();
                // The command switches to and fro and is sent without a test, so the frame has to
                // be out of full screen here. It stays in full screen after the shot; the next row
                // leaves it again.
                f->OnCommand(32931);
                QTest::qWait(200);
                return f;
            },
            true, true},
        {"main-window-list",
            []() -> QWidget* {
                CMainFrame* f = DemoFrame();
                if (!f)
                    return nullptr;
                // Undoes the full screen of the row before, and does nothing when this shot is
                // taken alone.
                if (f->IsFullScreen())
                    f->OnCommand(32931);
                if (auto* view = dynamic_cast<CMainView*>(f->View()))
                    view->DataPane()->Modes().ChangeDisplayMode(DM_LIST);
                // The change of the display mode is laid out and painted while the event loop
                // runs.
                QTest::qWait(200);
                return f;
            },
            true},
        // The calendar of the demo album in the left pane, today's items shown.
        {"main-window-calendar",
            []() -> QWidget* {
                CMainFrame* f = DemoFrame();
                if (!f)
                    return nullptr;
                auto* view = dynamic_cast<CMainView*>(f->View());
                if (!view)
                    return f;
                // Sets the thumbnails again after the list view of the row before.
                view->DataPane()->Modes().ChangeDisplayMode(DM_MEDIUM);
                // Tab 1 of the left pane is the calendar and tab 0 the album tree. The pane stays
                // on the calendar until the next row turns it back.
                if (auto* pane = qobject_cast<CFolderTabCtrl*>(view->TabPane()))
                    pane->Tabs()->setCurrentIndex(1);
                QTest::qWait(200);
                return f;
            },
            true},
        // The album tree's menu of the selected folder, opened as a right click
        // opens it, the folder drawn as its target.
        {"album-tree-menu",
            []() -> QWidget* {
                CMainFrame* f = DemoFrame();
                if (!f)
                    return nullptr;
                auto* view = dynamic_cast<CMainView*>(f->View());
                auto* pane = view ? qobject_cast<CFolderTabCtrl*>(view->TabPane()) : nullptr;
                if (!pane)
                    return f;
                // Turns the left pane back to the tree, which the calendar's shot may have
                // covered.
                pane->Tabs()->setCurrentIndex(0);
                CDesktopTreeCtrl* tree = pane->TreeCtrl();
                const QString album = QDir::homePath() + QStringLiteral("/Documents/デモアルバム");
                // A folder with subfolders of its own, made by DemoFrame, so the opened node has
                // something below it.
                tree->SelectFolderByPath(album + QStringLiteral("/旅行"));
                QTreeWidgetItem* node = tree->currentItem();
                // Null when the folder is not in the tree; the frame is then shown without a menu.
                if (!node)
                    return f;
                tree->ExpandNode(node);
                // The menu's commands act on this node, so it is set before the menu is built.
                tree->SetCommandNode(node);
                tree->SelectDropTarget(node);
                QMenu* menu = tree->BuildContextMenu(node).release();
                // The menu may be missing; the frame with the marked folder is then the picture.
                if (menu) {
                    menu->setAttribute(Qt::WA_DeleteOnClose);
                    menu->popup(tree->viewport()->mapToGlobal(tree->visualItemRect(node).center()));
                }
                QTest::qWait(100);
                return f;
            },
            true, true,
            [] {
                // The shots after this one show the album's own items.
                auto* view = dynamic_cast<CMainView*>(DemoFrame()->View());
                auto* pane = view ? qobject_cast<CFolderTabCtrl*>(view->TabPane()) : nullptr;
                if (!pane)
                    return;
                // The mark of the menu's target is not taken away by closing the menu, so it is
                // removed by hand before the album is selected again.
                pane->TreeCtrl()->SelectDropTarget(nullptr);
                pane->TreeCtrl()->SelectFolderByPath(
                    QDir::homePath() + QStringLiteral("/Documents/デモアルバム"));
            }},
        {"dlgfoldercolor", [] { return modal<CDlgFolderColor>([](CDlgFolderColor*) {}); }},
        {"textsearch-words", [] { return textSearchPage(0); }},
        {"textsearch-file", [] { return textSearchPage(1); }},
        {"textsearch-date", [] { return textSearchPage(2); }},
        {"simrelsearch-file", [] { return similarSearchPage(false, 0); }},
        {"simrelsearch-option", [] { return similarSearchPage(false, 2); }},
        {"deshaksearch-file", [] { return similarSearchPage(true, 0); }},
        // The two threshold bars of a search result, as they stand over the
        // thumbnails.
        {"dlgdeshakcorrect", [] { return deshakCorrect(); }},
        // The navigator's shake and defocus correction on the demo's first
        // picture.
        {"dlgblurcorrect",
            []() -> QWidget* {
                const qint32 no = DemoPictureNo();
                if (no == 0)
                    return nullptr;
                // The dialog takes a list of item numbers, here with a single one. The number is
                // captured by value.
                return modal<CDlgBlurCorrect>(
                    [no](CDlgBlurCorrect* d) { d->m_auWorkItemsA = {quint32(no)}; });
            }},
        {"dlgsimrelsimilarity",
            []() -> QWidget* {
                auto* bar = new CDlgSimrelSimilarity;
                // The value is set before the bar is shown, so that its first painting already has
                // it.
                bar->SetSimilarity(90);
                bar->show();
                return bar;
            }},
        {"dlgdeshakstrength",
            []() -> QWidget* {
                auto* bar = new CDlgDeshakStrength;
                bar->SetStrength(4);
                bar->show();
                return bar;
            }},
        {"dlgextensionlist",
            [] {
                return modal<CDlgExtensionList>([](CDlgExtensionList* d) {
                    d->m_nMode = 1;
                    d->m_strExtensions = QStringLiteral("*.doc, *.rtf, pdf");
                });
            }},
        {"dlgrestore",
            [] {
                return modal<CDlgRestore>([](CDlgRestore* d) {
                    d->m_strBackupFile
                        = QDir::homePath() + QStringLiteral("/Documents/2005年03月07日バックアップ.odb");
                });
            }},
        {"dlgmakedisc",
            [] {
                return modal<CDlgMakeDisc>([](CDlgMakeDisc* d) {
                    d->m_strImagePath = QDir::homePath() + QStringLiteral("/Documents/アルバム.iso");
                });
            }},
        {"dlgcdwriting",
            [] {
                return modal<CDlgCDWriting>([](CDlgCDWriting* d) {
                    d->m_paths = {QDir::homePath() + QStringLiteral("/Documents/HTMLアルバム")};
                });
            }},
        {"dlgselectfolder",
            []() -> QWidget* {
                // The folders offered are those of the open album, so the demo album is needed.
                if (!DemoFrame())
                    return nullptr;
                return modal<CDlgSelectFolder>([](CDlgSelectFolder* d) {
                    d->m_nDesktopKind = NK_LOCAL_ALBUM;
                    // Desktop entries count from 1, so this is the first local album.
                    d->m_nDesktopNo = 1;
                });
            }},
        // The properties of an album in the documents folder, of one of its
        // folders, and the confirmation before a CD/DVD album is written.
        {"dlgalbumproperty",
            [] {
                // Fills g_MyDocumentsDir, which the next lines read, as this shot has no need of
                // the demo frame.
                InitAppPaths();
                return modal<CDlgAlbumProperty>([](CDlgAlbumProperty* d) {
                    d->m_strAlbumPath = g_MyDocumentsDir + QStringLiteral("デモアルバム");
                    d->m_nNodeKind = NK_LOCAL_ALBUM;
                    d->m_nFolderCount = 3;
                    // Invented sizes that come out even when shown in larger units: 1288490189 is
                    // 1.2 times 1024 to the third, and 23068672 below is 22 times 1024 squared.
                    d->m_nDataSize = 1288490189;
                    d->m_nItemCount = 412;
                    d->m_nDBSize = 5439488;
                    d->m_nOriginalSize = 23068672;
                });
            }},
        {"dlgalbumproperty-folder",
            [] {
                InitAppPaths();
                return modal<CDlgAlbumProperty>([](CDlgAlbumProperty* d) {
                    d->m_strAlbumPath = g_MyDocumentsDir + QStringLiteral("デモアルバム/旅行/京都");
                    d->m_nNodeKind = NK_LOCAL_FOLDER;
                    // 46 times 1024 squared, so the dialog has a round number to show.
                    d->m_nDataSize = 48234496;
                    d->m_nItemCount = 27;
                });
            }},
        {"dlgalbumproperty-cd",
            [] {
                return modal<CDlgAlbumProperty>([](CDlgAlbumProperty* d) {
                    d->m_strAlbumPath = QStringLiteral("/media/card");
                    d->m_nNodeKind = NK_REMOVABLE_ALBUM;
                    d->m_nMode = 1;
                    d->m_nFolderCount = 5;
                    d->m_nDataSize = 612368384;
                    d->m_nItemCount = 230;
                    d->m_nDBSize = 2097152;
                    // One below 1024, which shows how the dialog writes a size that does not reach
                    // the next unit.
                    d->m_nOriginalSize = 1023;
                });
            }},
        // The main window in viewer mode on the demo album's first picture: viewing
        // (the thumbnail strip and the text pane) and editing (its bars).
        {"main-window-viewer", [] { return viewerModeShot(0); }, true},
        {"main-window-editor", [] { return viewerModeShot(1); }, true},
        // Viewing's text menu open over the picture and its text fields.
        {"main-window-viewer-textmenu",
            []() -> QWidget* {
                // The cast is sound, as viewerModeShot returns the shared frame or null.
                auto* f = static_cast<CMainFrame*>(viewerModeShot(0));
                if (!f)
                    return nullptr;
                // Menu 1 is looked up after the frame went to viewer mode, so it is the one the
                // bar shows in that mode.
                OpenBarMenu(f, 1);
                QTest::qWait(100);
                return f;
            },
            true, true,
            [] {
                if (CMainFrame* f = DemoFrame())
                    for (QMenu* m : f->menuBar()->findChildren<QMenu*>())
                        m->hide();
            }},
        // The correction's save dialogs on the demo album's first picture.
        {"dlgsaveas",
            []() -> QWidget* {
                const qint32 no = DemoPictureNo();
                if (no == 0)
                    return nullptr;
                return modal<CDlgSaveAs>([no](CDlgSaveAs* d) { d->m_nItemNo = no; });
            }},
        {"dlgsaveconfirm", [] { return modal<CDlgSaveConfirm>([](CDlgSaveConfirm*) {}); }},
        // The restore of a kept first version: the demo's first picture, changed,
        // beside the version kept before the change.
        {"dlgrevertoriginal",
            []() -> QWidget* {
                const qint32 no = DemoPictureNo();
                QString folder;
                ItemData item;
                // Fills the item's title and extension and its folder, from which the picture's
                // path is put together below.
                if (no == 0 || !g_DesktopManager.GetItemFolder(no, &item, &folder, false))
                    return nullptr;
                const QString dbPath = CurrentAlbumDbPath();
                // The folder for kept first versions may not exist yet in a fresh album, and
                // saving into a missing folder would fail.
                QDir().mkpath(OriginalFolderOf(dbPath));
                // Read from the album's own file, which stays as it is; only the copy below is
                // changed.
                QImage first(folder + item.Title + u'.' + item.Ext);
                if (first.isNull())
                    return nullptr;
                // The kept version is a grey copy, so that the two pictures in the dialog can be
                // told apart at a glance. It is filed under the item's number and extension, where
                // the dialog looks for it, and so has to be saved before the dialog is made.
                first.convertToFormat(QImage::Format_Grayscale8)
                    .save(OriginalFilePath(dbPath, no, u'.' + item.Ext));
                return modal<CDlgRevertOriginal>(
                    [no](CDlgRevertOriginal* d) { d->m_auWorkItemsA = {quint32(no)}; });
            }},
        // The correction dialog on the demo's first picture, with its automatic
        // correction; its manual and effect dialog in both modes; the
        // navigator's effect and manual dialogs; the navigator and its choices.
        {"dlgretouch",
            []() -> QWidget* {
                const qint32 no = DemoPictureNo();
                if (no == 0)
                    return nullptr;
                return modal<CDlgRetouch>([no](CDlgRetouch* d) { d->m_nItemNo = no; });
            }},
        {"dlgcorrectmovie", [] { return correctMovieShot(); }},
        {"dlgretouchmanual-manual", [] { return retouchManualShot(0); }},
        {"dlgretouchmanual-effects", [] { return retouchManualShot(1); }},
        {"dlgspecialeffect",
            []() -> QWidget* {
                const qint32 no = DemoPictureNo();
                if (no == 0)
                    return nullptr;
                return modal<CDlgSpecialEffect>(
                    [no](CDlgSpecialEffect* d) { d->m_auWorkItemsA = {quint32(no)}; });
            }},
        {"dlgmanualcorrect",
            []() -> QWidget* {
                const qint32 no = DemoPictureNo();
                if (no == 0)
                    return nullptr;
                return modal<CDlgManualCorrect>(
                    [no](CDlgManualCorrect* d) { d->m_auWorkItemsA = {quint32(no)}; });
            }},
        {"dlgnaviretouch", [] { return naviShot(-1); }},
        {"dlgnaviretouch-auto", [] { return naviShot(1); }},
        {"dlgnaviretouch-manual", [] { return naviShot(0); }},
        // The input, output and usage navigators, the drive choice, the file
        // choice and the slideshow settings.
        {"dlgnaviinput", [] { return ioNaviShot(0); }},
        {"dlgselectdrive",
            []() -> QWidget* {
                // Two made-up drives, so the dialog has a choice to offer on a machine without
                // any. Static, so that the list outlives the dialog.
                static QStringList drives{
                    QStringLiteral("/media/user/CAMERA/"), QStringLiteral("/run/media/user/CARD/")};
                auto* d = new CDlgSelectDrive(drives);
                d->OnInitDialog();
                d->show();
                return d;
            }},
        {"dlgnavioutput", [] { return ioNaviShot(1); }},
        {"dlgnavioutputfile",
            []() -> QWidget* {
                CMainFrame* frame = DemoFrame();
                auto* view = frame ? dynamic_cast<CMainView*>(frame->GetMainView()) : nullptr;
                if (!view)
                    return nullptr;
                // The callback does nothing, as no file is chosen here.
                auto* d = new CDlgNaviOutputFile(view->Context(), [](int) {});
                d->OnInitDialog();
                d->show();
                return d;
            }},
        {"dlgnaviuse", [] { return ioNaviShot(2); }},
        {"dlgslideshowsetting", [] { return slideShowSettingShot(); }},
        // The question before the kept first versions of an album are deleted.
        {"deleteoriginals-question",
            []() -> QWidget* {
                // Built by hand with the question's words and shown without waiting for an answer;
                // asked through the message seam, it would end in the log of main's sink and never
                // be seen.
                auto* box = new QMessageBox;
                box->setWindowTitle(QStringLiteral("オリジナル削除"));
                box->setText(
                    QStringLiteral("アルバム単位でオリジナルデータを削除します。\nよろしいですか？"));
                box->addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
                box->addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
                box->show();
                return box;
            }},
        {"dlgmailimagesize",
            [] {
                return modal<CDlgMailImageSize>([](CDlgMailImageSize* d) {
                    d->m_strPrompt = QStringLiteral("メールで送信する画像の長辺サイズを指定してください。\n"
                                                    "指定サイズよりも小さな画像は原寸のままとなります。");
                });
            }},
        // The gallery wizard's three pages with the stored design (page 3 with the
        // disc output chosen).
        {"dlgmakehtmlwizard1", [] { return htmlWizardShot(0); }},
        {"dlgmakehtmlwizard2", [] { return htmlWizardShot(1); }},
        {"dlgmakehtmlwizard3", [] { return htmlWizardShot(2); }},
        {"dlgimagesize",
            [] {
                return modal<CDlgImageSize>([](CDlgImageSize* d) {
                    d->m_strPrompt = QStringLiteral("PDFに埋め込む画像サイズを縮小しますか？");
                });
            }},
        {"dlgpdfconvert",
            [] {
                auto* d = new CDlgPdfConvert;
                // Shown without starting a conversion: the window starts one when
                // it is told it shows, and here nothing is to be converted.
                struct NoStart final : QObject {
                    using QObject::QObject;
                    // Answers true for the show event alone, which ends that event before the
                    // dialog sees it; other events, painting among them, go through.
                    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Show; }
                };
                // In place before show(), or the event would already have been delivered. The
                // dialog is the filter's parent and deletes it with itself.
                d->installEventFilter(new NoStart(d));
                d->OnInitDialog();
                d->ShowProgress(QStringLiteral("2006年 夏 海辺の夕焼け"));
                d->show();
                return d;
            }},
        // Search results with their box over the thumbnails, scrolled to the end;
        // last, as they leave the frame on a search node.
        {"main-window-blurresults", [] { return searchResultsShot(3); }, true, false,
            [] { ShowTreeSelection(); }},
        {"main-window-similarresults", [] { return searchResultsShot(2); }, true, false,
            [] { ShowTreeSelection(); }},
        // The frame back from full screen by Escape, whole with its menu and bars.
        {"main-window-fullscreen-left",
            []() -> QWidget* {
                CMainFrame* f = DemoFrame();
                if (!f)
                    return nullptr;
                // Goes into full screen first, since this shot is about the way back and has to
                // work when taken alone.
                if (!f->IsFullScreen())
                    f->OnCommand(32931);
                QTest::qWait(200);
                // A key reaches the frame's shortcuts only once its window is
                // active, which a display without a window manager makes it
                // only on a round trip; the key goes where a user's would, to
                // the widget with the focus.
                f->activateWindow();
                // A warning only: the key is still sent, and the picture tells whether it arrived.
                if (!QTest::qWaitForWindowActive(f))
                    std::fprintf(stderr, "the frame did not become active; Escape may not reach it\n");
                QWidget* focus = QApplication::focusWidget();
                // With no focused widget the key goes to the frame itself.
                QTest::keyClick(focus ? focus : f, Qt::Key_Escape);
                QTest::qWait(200);
                return f;
            },
            true, true},
    };
    // Static, so main can walk it by reference and the rows are built once.
    return table;
}

} // namespace

// Takes the chosen shots one after the other and writes each to OUTDIR. The exit code is 0 when
// every chosen shot was saved, 1 when at least one failed, and 2 for a call without a folder.
// Saved paths go to standard output and complaints to standard error, so the two can be told apart
// in a script.
int main(int argc, char** argv)
{
    // The players play as in the program.
    UseDefaultMediaBackend();
    // Has to exist before any widget is made. It also takes Qt's own options, such as -platform,
    // out of argc and argv, which is why the arguments are counted and read after it.
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppTitle());
    InstallQtTranslation();
    // No box may wait for a click; what a box would have said goes to the log,
    // so that a shot that shows the wrong state says why.
    struct Dismiss final : IMessageSink {
        // Answers every box with OK, so a question is taken as agreed to. A shot whose code asks
        // something should be written with that answer in mind.
        int Show(const MessageRequest& r) override
        {
            std::fprintf(stderr, "box [%s]: %s\n", qPrintable(r.caption), qPrintable(r.text));
            return IDOK;
        }
    };
    // Static, as the seam holds its address and boxes may still come while the demo frame is taken
    // down.
    static Dismiss dismiss;
    // Registered before the first shot is built, so that a box during the making of the album
    // cannot block the run.
    RegisterSeams(SeamSet().set<IMessageSink>(&dismiss));
    if (argc < 2) {
        std::fprintf(stderr, "usage: orrinda_screenshots OUTDIR [NAME...]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // A folder that cannot be made is not reported here; it shows as "not saved" for each shot.
    QDir().mkpath(out);
    // Left empty it means every shot. A name that matches no row selects nothing and does not
    // count as a failure.
    QStringList wanted;
    for (int i = 2; i < argc; ++i)
        wanted << QString::fromLocal8Bit(argv[i]);
    // Counts shots that were not built or not saved. A window that was merely not exposed in time
    // is logged but still grabbed and not counted.
    int failed = 0;
    for (const Shot& shot : shots()) {
        const QString name = QString::fromLatin1(shot.name);
        // The whole name has to match, with upper and lower case as in the table.
        if (!wanted.isEmpty() && !wanted.contains(name))
            continue;
        // The window comes back shown and, apart from the shared frame, belongs to this loop from
        // here on.
        QWidget* w = shot.build();
        // Null is a shot's way to say that something it needs was missing. Its after step is
        // skipped along with the grab, so an after step may count on its build having succeeded.
        if (!w) {
            std::fprintf(stderr, "%s: not shown\n", shot.name);
            ++failed;
            continue;
        }
        // The waits below run the event loop, in which a window may close and delete itself. The
        // QPointer turns null then, and the plain pointer is not used for the grab or the delete.
        QPointer<QWidget> guard(w);
        // Dialogs are brought to the size their layout asks for, so that a picture shows cut-off
        // text or wasted room as a user would see it.
        if (!shot.keepSize)
            w->adjustSize();
        if (!QTest::qWaitForWindowExposed(w, 3000))
            std::fprintf(stderr, "%s: not exposed\n", shot.name);
        // A last round of events for paints that were only queued by the resize or the exposure.
        QTest::qWait(50);
        const QString path = out + u'/' + name + QStringLiteral(".png");
        // Three cases: a window that has vanished gives an empty picture, which counts as not
        // saved; a shot with pop-ups takes the screen as it stands; any other has the widget paint
        // itself, which works even when something covers it.
        const QPixmap picture = !guard ? QPixmap()
            : shot.wholeScreen         ? QGuiApplication::primaryScreen()->grabWindow(0)
                                       : w->grab();
        // The empty picture is tested first; the file format follows from the .png ending.
        if (picture.isNull() || !picture.save(path)) {
            std::fprintf(stderr, "%s: not saved\n", shot.name);
            ++failed;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
        // Pop-up menus close, and every window but the shared frame goes, so
        // that nothing of one shot shows in the screen grabs of the shots after it.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(top) && top->isVisible())
                top->close();
        // Dialogs a shot keeps as the owner of its window (until its next
        // build) are hidden with it.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(top) && top->isVisible() && top != guard.data())
                top->hide();
        // Runs while the window still exists and after the menus were closed, so it can work on
        // the frame and the settings in peace.
        if (shot.after)
            shot.after();
        // The shared frame is used again by later shots and is deleted in TakeDownDemoFrame. When
        // no frame was made the slot gives null, which no live window equals, so the window is
        // deleted.
        if (guard && guard.data() != DemoFrameSlot().get())
            delete guard.data();
    }
    // Called here by hand, because app is destroyed when main returns and the frame has to go
    // before that.
    TakeDownDemoFrame();
    return failed ? 1 : 0;
}
