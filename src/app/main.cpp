// The executable: every implementation the upper layers lend the lower ones is
// registered here, then the application object runs the start-up, the event loop
// and the exit. Its main frame shows the item browser's main view.
#include "albumtree/dialogs/folderinfohost.h"
#include "albumtree/model/archivehost.h"
#include "albumtree/tabpane/foldertabctrl.h"
#include "browser/dialogs/itemdialogservice.h"
#include "browser/mainview/mainview.h"
#include "browser/thumbpane/thumbpaintprobe.h"
#include "browser/transfer/itemtransferhost.h"
#include "correction/blur/bluranalysisservice.h"
#include "correction/commands/correctioncommands.h"
#include "output/export/exportdialogservice.h"
#include "output/gallery/htmlalbummaker.h"
#include "output/mail/dlgmailimagesize.h"
#include "output/movieplayer/movieplayerfactory.h"
#include "output/navigators/dlgslideshowsetting.h"
#include "output/navigators/navigatorcommands.h"
#include "output/pdf/pdfmakerservice.h"
#include "output/videoconvert/videoconverterfactory.h"
#include "pipeline/import/storageformat.h"
#include "pipeline/sources/mhtwriter.h"
#include "platform/fs/volumes.h"
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"
#include "platform/video/mediabackend.h"
#include "print/cards/cardmakerservice.h"
#include "print/command/printdialogservice.h"
#include "print/pages/printchooser.h"
#include "search/blur/blursearchservice.h"
#include "search/dialogs/dlgextensionlist.h"
#include "search/similar/similarsearchservice.h"
#include "search/textsearch/textsearchservice.h"
#include "shell/app/orrindaapp.h"
#include "shell/app/qttranslation.h"
#include "shell/mainframe/frameviewfactory.h"
#include "shell/mainframe/mainframe.h"
#include "shell/progress/repairprogresswindow.h"
#include "viewer/makers/makerdialogservice.h"
#include "viewer/window/viewerwnd.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#ifdef __GLIBC__
#include <cstdint>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// The application object's main window, once it is made.
class AppMainWindow final : public IMainWindow
{
public:
    explicit AppMainWindow(const COrrindaApp& app)
        : m_app(app)
    {
    }
    QWidget* Widget() override { return m_app.MainWnd(); }

private:
    const COrrindaApp& m_app;
};

// The application object's main frame, once it is made; before that (and after
// it is gone) the frame's substitute answers.
class AppMainFrame final : public IMainFrame
{
public:
    explicit AppMainFrame(const COrrindaApp& app)
        : m_app(app)
    {
    }
    MainFrameSettings& Settings() override { return Frame().Settings(); }
    IMainView* GetMainView() override { return Frame().GetMainView(); }
    void BeginModalState() override { Frame().BeginModalState(); }
    void EndModalState() override { Frame().EndModalState(); }
    bool IsQuickTimeReady() const override { return Frame().IsQuickTimeReady(); }
    int PromptMediaSwap(const QString& serialText, const QString& volumeLabel) override
    {
        return Frame().PromptMediaSwap(serialText, volumeLabel);
    }

private:
    IMainFrame& Frame() const
    {
        if (auto* frame = qobject_cast<CMainFrame*>(m_app.MainWnd()))
            return *frame;
        return IMainFrame::Substitute();
    }
    const COrrindaApp& m_app;
};

// The main frame's client window: the item browser's main view, with the
// commands of the features above the browser registered on it.
class AppFrameViews final : public IFrameViewFactory
{
public:
    explicit AppFrameViews(CItemTransferHost& transfers)
        : m_transfers(transfers)
    {
    }
    bool IsAvailable() const override { return true; }
    std::unique_ptr<IFrameView> Create(CMainFrame& frame) override
    {
        auto view = std::make_unique<CMainView>(frame);
        RegisterCorrectionCommands(frame, *view);
        RegisterNavigatorCommands(frame, *view);
        m_transfers.SetBrowser(view.get());
        return view;
    }

private:
    CItemTransferHost& m_transfers;
};

#ifdef __GLIBC__
// The heap the start fills (the window's backing store alone is a few
// megabytes) is faulted in page by page: a thousand faults for each 4 MiB
// block, over a tenth of the time to the first paint. Grown once to the size the
// start needs and marked for the kernel's large pages, it is faulted in 2 MiB
// at a time. Where the kernel offers no large pages the mark does nothing.
void HeapInLargePages()
{
    constexpr int kStartHeap = 48 * 1024 * 1024;
    constexpr int kDefaultTopPad = 128 * 1024;
    char* const from = static_cast<char*>(sbrk(0));
    // The next growth of the heap takes the whole size at once (the block
    // goes through a volatile, or the compiler drops the pair).
    mallopt(M_TOP_PAD, kStartHeap);
    void* volatile block = malloc(1024 * 1024);
    free(block);
    mallopt(M_TOP_PAD, kDefaultTopPad);
    char* const to = static_cast<char*>(sbrk(0));
    const long page = sysconf(_SC_PAGESIZE);
    char* const start
        = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(from) + page - 1) & ~uintptr_t(page - 1));
    if (from != reinterpret_cast<char*>(-1) && to != reinterpret_cast<char*>(-1) && to > start)
        (void)madvise(start, size_t(to - start), MADV_HUGEPAGE);
}
#endif

} // namespace

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // The window's pictures, bars and backing store are blocks of a few hundred
    // kilobytes to a few megabytes, made and freed again and again. Served by
    // the C library's own mappings, each would be mapped anew, its pages
    // faulted in one by one and unmapped at its free: the start spent a tenth
    // of its time there. Kept in the heap, freed blocks are used again, and
    // the heap keeps a few tens of megabytes spare before it gives memory back.
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    HeapInLargePages();
#endif
    const bool paintProbe = StartThumbPaintProbe();
    // Before the first player is made, which picks the back end once.
    UseDefaultMediaBackend();
    QApplication app(argc, argv);
    InstallQtTranslation();
    COrrindaApp theApp(QApplication::arguments().mid(1));
    // Every implementation the upper layers lend the lower ones, in one place.
    // They stay until the process ends, past anything that may still show a box.
    static MessageBoxSink messageBoxes;
    static AppMainWindow mainWindow(theApp);
    static AppMainFrame mainFrame(theApp);
    static VolumeProvider systemVolumes;
    static StorageFormatDescriber storageFormats;
    static CHtml2Mht webArchiver;
    static MoviePlayerFactory moviePlayers;
    static ViewerFactory viewers;
    static CFolderTabFactory folderPanes;
    static CMailImageSizeDialog mailImageSize;
    static CPdfMakerService pdfMaker;
    static CHtmlAlbumMakerService htmlAlbumMaker;
    static CItemDialogService itemDialogs;
    static CItemTransferHost itemTransfers;
    static AppFrameViews frameViews(itemTransfers);
    static ExportDialogService exportDialog;
    static VideoConverterFactory videoConverters;
    static CFolderInfoHost folderInfo;
    static CArchiveHost archives;
    static CBlurAnalysisService blurAnalysis;
    static CTextSearchService textSearch;
    static CSimilarSearchService similarSearch;
    static CBlurSearchService blurSearch;
    static CExtensionListService extensionList;
    static CPrintDialogService printDialog;
    static CPrinterDialog printerDialog;
    static CPrintFileChooser printFileChooser;
    static CPrintChooser printChooser;
    static CCardMakerService cardMaker;
    static CMakerDialogService makers;
    static CSlideShowSettingService slideShowSetting;
    static CRepairProgressWindow repairProgress;
    RegisterSeams(SeamSet()
                      .set<IMessageSink>(&messageBoxes)
                      .set<IMainWindow>(&mainWindow)
                      .set<IMainFrame>(&mainFrame)
                      .set<IFrameViewFactory>(&frameViews)
                      .set<VolumeProvider>(&systemVolumes)
                      .set<IImageFileDescriber>(&storageFormats)
                      .set<IMhtWriter>(&webArchiver)
                      .set<IMoviePlayerFactory>(&moviePlayers)
                      .set<IViewerFactory>(&viewers)
                      .set<IFolderPaneFactory>(&folderPanes)
                      .set<IMailImageSizeDialog>(&mailImageSize)
                      .set<IPdfMaker>(&pdfMaker)
                      .set<IHtmlAlbumMaker>(&htmlAlbumMaker)
                      .set<IPropertyDialog>(&itemDialogs)
                      .set<ICommentDialog>(&itemDialogs)
                      .set<IItemTransferHost>(&itemTransfers)
                      .set<IExportDialog>(&exportDialog)
                      .set<IVideoConverterFactory>(&videoConverters)
                      .set<IFolderInfoHost>(&folderInfo)
                      .set<IArchiveHost>(&archives)
                      .set<IBlurAnalysis>(&blurAnalysis)
                      .set<ITextSearch>(&textSearch)
                      .set<ISimilarSearch>(&similarSearch)
                      .set<IBlurSearch>(&blurSearch)
                      .set<IExtensionListDialog>(&extensionList)
                      .set<IPrintDialog>(&printDialog)
                      .set<IPrinterDialog>(&printerDialog)
                      .set<IPrintFileChooser>(&printFileChooser)
                      .set<IPrintChooser>(&printChooser)
                      .set<ICardMaker>(&cardMaker)
                      .set<IMakerDialogs>(&makers)
                      .set<ISlideShowSettingDialog>(&slideShowSetting)
                      .set<IRepairProgress>(&repairProgress));

    if (paintProbe) // once the event loop runs, the frame is made
        QTimer::singleShot(0, [&theApp] { InstallThumbPaintProbe(theApp.MainWnd()); });
    return theApp.Run();
}
