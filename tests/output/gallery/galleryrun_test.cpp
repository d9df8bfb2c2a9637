// The gallery as the user makes it: the data pane's command, the wizard's three
// pages driven offscreen, the save dialog and the browser; what is kept for the
// next run; the disc stage and its dialog; and hostile texts read back by a
// real browser.
#include "galleryfixture.h"
#include "output/gallery/dlgmakehtmlpage1.h"
#include "output/gallery/dlgmakehtmlpage2.h"
#include "output/gallery/dlgmakehtmlpage3.h"
#include "output/gallery/dlgmakehtmlwizard.h"
#include "output/gallery/gallerycdoutput.h"
#include "output/gallery/htmlalbummaker.h"
#include "output/gallery/htmlgallerywriter.h"
#include "platform/archive/archivecommands.h"
#include "shell/controls/colorbutton.h"
#include "shell/dialogs/dlgcdwriting.h"
#include "shell/mainframe/commandids.h"
#include "support/urlcatcher.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

using namespace galleryfixture;

namespace {

// Runs the gallery command from the frame through the wizard, the save dialog and the files on
// disk to the address handed to the browser, then tries the disc stage and a real browser on
// galleries written directly. A modal dialog holds up the call that opens it, so each test
// registers its WhenModal callback first, and that callback presses the buttons. What the user
// chose is checked afterwards in the profile and in the pages. Item finds a control by its decimal
// id as object name, below the given page only, and reports a missing one.
template <class T> T* Item(QWidget* page, int id)
{
    T* w = page->findChild<T*>(QString::number(id));
    EXPECT_TRUE(w) << id;
    return w;
}

class GalleryRunTest : public FolderDisplayTest
{
protected:
    // Asks the frame for the command's state through a fresh CCmdUI, so each call sees the state
    // of that moment.
    CCmdUI Update(int id)
    {
        CCmdUI ui(id);
        m_frame->UpdateCmdUI(ui);
        return ui;
    }
    // Selects through the thumbnail cells, one for each entry of g_ItemArray, so the folder has to
    // be shown first.
    void SelectAll()
    {
        for (int i = 0; i < int(g_ItemArray.GetSize()); ++i)
            thumbs().Cell(i)->SetSelected(true);
        Settle();
    }
    static QPushButton* Button(CDlgMakeHTMLWizard* w, int id) { return w->GetDlgItem<QPushButton>(id); }

    // The seam in each test holds a pointer to this object. As a fixture member it outlives the
    // test's local ScopedSeams.
    CHtmlAlbumMakerService m_maker;
    testsupport::UrlCatcher m_urls;
};

TEST_F(GalleryRunTest, TheCommandComesAliveWithTheGalleryAndRunsTheWizardToTheBrowser)
{
    // Two entries are the least that can show one row a page at the end: they must make two index
    // pages.
    Import(Picture(QStringLiteral("a.jpg"), 640, 480));
    Import(Picture(QStringLiteral("b.jpg"), 480, 640));
    Show(m_root);
    SelectAll();
    EXPECT_FALSE(Update(cmd::MakeHtml).IsEnabled()) << "greyed while no gallery is there";
    // The command is disabled above and enabled below with the same selection, so the installed
    // service alone makes the difference.
    ScopedSeams seam(SeamSet().set<IHtmlAlbumMaker>(&m_maker));
    ASSERT_TRUE(Update(cmd::MakeHtml).IsEnabled());

    const QString output = testsupport::MakeTempDir(QStringLiteral("out")) + QStringLiteral("/album.html");
    bool saveAsked = false;
    QVector<QColor> customs;
    // Registered before OnCommand, which returns only when the wizard is closed. The callback can
    // therefore use the test's locals by reference.
    testsupport::WhenModal("CDlgMakeHTMLWizard", [&](QWidget* w) {
        auto* wizard = static_cast<CDlgMakeHTMLWizard*>(w);
        QWidget* p1 = wizard->m_page1;
        EXPECT_EQ(wizard->windowTitle(), QStringLiteral("HTML出力（1/3）：サムネイル"));
        EXPECT_EQ(Item<QLineEdit>(p1, 4000)->text(), QStringLiteral("無題"));
        EXPECT_TRUE(Item<QRadioButton>(p1, 4001)->isChecked());
        EXPECT_EQ(Item<QComboBox>(p1, 4005)->currentText(), QStringLiteral("5"));
        EXPECT_TRUE(Item<QComboBox>(p1, 4006)->isEnabled());
        EXPECT_FALSE(Button(wizard, CDlgMakeHTMLWizard::IDC_BACK)->isEnabled());
        EXPECT_FALSE(Item<QLabel>(p1, 1327)->pixmap().isNull()) << "the layout's sketch is shown";
        // Album layouts have no columns.
        Item<QRadioButton>(p1, 4003)->click();
        EXPECT_FALSE(Item<QLabel>(p1, 1054)->isEnabled());
        EXPECT_FALSE(Item<QComboBox>(p1, 4006)->isEnabled());
        EXPECT_FALSE(Item<QLabel>(p1, 1055)->isEnabled());
        // Text that is no number is let through here. It is stored as 0 and later counts as one
        // row.
        Item<QComboBox>(p1, 4005)->setEditText(QStringLiteral("abc"));
        Button(wizard, CDlgMakeHTMLWizard::IDC_NEXT)->click();

        QWidget* p2 = wizard->m_page2;
        EXPECT_EQ(wizard->windowTitle(), QStringLiteral("HTML出力（2/3）：ギャラリー"));
        EXPECT_TRUE(Button(wizard, CDlgMakeHTMLWizard::IDC_BACK)->isEnabled());
        EXPECT_TRUE(Item<QComboBox>(p2, 4010)->isEnabled());
        // Id 4022 is a combo box on this page and a colour button on the third, so a search from
        // the whole wizard would be ambiguous.
        EXPECT_FALSE(Item<QComboBox>(p2, 4022)->isEnabled());
        Item<QCheckBox>(p2, 4009)->click();
        EXPECT_FALSE(Item<QComboBox>(p2, 4010)->isEnabled());
        EXPECT_FALSE(Item<QLabel>(p2, 1049)->isEnabled());
        Item<QCheckBox>(p2, 4011)->click();
        EXPECT_TRUE(Item<QComboBox>(p2, 4022)->isEnabled());
        // Switched on and off again: its hold over 4022 is seen, and its setting ends as it began.
        Item<QCheckBox>(p2, 4011)->click();
        Button(wizard, CDlgMakeHTMLWizard::IDC_NEXT)->click();

        QWidget* p3 = wizard->m_page3;
        EXPECT_EQ(wizard->windowTitle(), QStringLiteral("HTML出力（3/3）：配色・デザイン"));
        EXPECT_TRUE(Button(wizard, CDlgMakeHTMLWizard::IDC_FINISH)->isVisible());
        EXPECT_FALSE(Button(wizard, CDlgMakeHTMLWizard::IDC_NEXT)->isVisible());
        // Tiles chosen for the index: its list on, its colour off; the gallery
        // takes the index design: all its controls off.
        EXPECT_TRUE(Item<QComboBox>(p3, 1335)->isEnabled());
        EXPECT_FALSE(Item<CColorButton>(p3, 4015)->isEnabled());
        EXPECT_FALSE(Item<QLabel>(p3, 1336)->pixmap().isNull());
        for (int id : {4016, 4022, 4018, 1337})
            EXPECT_FALSE(Item<QWidget>(p3, id)->isEnabled()) << id;
        // Releasing the gallery from the index design gives its controls back, but tile list and
        // colour exclude each other: 1337 comes on while 4016 stays off until 4018 is cleared.
        Item<QCheckBox>(p3, 1042)->click();
        EXPECT_TRUE(Item<CColorButton>(p3, 4022)->isEnabled());
        EXPECT_TRUE(Item<QCheckBox>(p3, 4018)->isEnabled());
        EXPECT_TRUE(Item<QComboBox>(p3, 1337)->isEnabled());
        EXPECT_FALSE(Item<CColorButton>(p3, 4016)->isEnabled()) << "the gallery uses a tile";
        Item<QCheckBox>(p3, 4018)->click();
        EXPECT_TRUE(Item<CColorButton>(p3, 4016)->isEnabled());
        EXPECT_FALSE(Item<QComboBox>(p3, 1337)->isEnabled());
        // No disc writing of the system's own: only the writing program.
        for (int id : {1458, 1459, 1460, 1461})
            EXPECT_FALSE(Item<QWidget>(p3, id)->isEnabled()) << id;
        Item<QCheckBox>(p3, 4028)->click();
        EXPECT_FALSE(Item<QRadioButton>(p3, 1458)->isEnabled());
        EXPECT_TRUE(Item<QRadioButton>(p3, 1459)->isChecked());
        EXPECT_TRUE(Item<QLineEdit>(p3, 1460)->isEnabled());
        EXPECT_TRUE(Item<QPushButton>(p3, 1461)->isEnabled());
        // Off again before the wizard finishes. The method chosen meanwhile is still expected in
        // the profile as 1.
        Item<QCheckBox>(p3, 4028)->click();
        // The colour dialog offers the button's colour and fifteen greys.
        testsupport::WhenModal("CColorDialogCustomize", [&](QWidget* c) {
            auto* dlg = static_cast<QColorDialog*>(c);
            // QColorDialog keeps its custom colours for the whole application, so they are noted
            // while this dialog is open and compared after the wizard has ended.
            for (int i = 0; i < 16; ++i)
                customs << QColorDialog::customColor(i);
            dlg->setCurrentColor(QColor(0x10, 0x20, 0x30));
            // Queued, so that the dialog closes from its own event loop after this callback has
            // returned and not in the middle of it.
            QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
        });
        Item<CColorButton>(p3, 4021)->click();
        // Has to stand before the click on IDC_FINISH, because the save dialog opens within that
        // click.
        testsupport::WhenModal("QFileDialog", [&](QWidget* f) {
            saveAsked = true;
            auto* save = static_cast<QFileDialog*>(f);
            EXPECT_EQ(save->defaultSuffix(), QStringLiteral("html"));
            EXPECT_EQ(save->nameFilters(), QStringList{QStringLiteral("htmlﾌｧｲﾙ (*.html)")});
            // The design is kept before the name is chosen.
            EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("HtmlType"), -1), 2);
            testsupport::ChooseFileAndAccept(save, output);
        });
        Button(wizard, CDlgMakeHTMLWizard::IDC_FINISH)->click();
    });
    m_frame->OnCommand(cmd::MakeHtml);
    Settle();
    EXPECT_TRUE(saveAsked);
    // The size is checked with ASSERT because the lines below index the list; it stays empty if
    // the colour dialog never came.
    ASSERT_EQ(customs.size(), 16);
    EXPECT_EQ(customs[0], QColor(0, 0, 0));
    EXPECT_EQ(customs[1], QColor(0x86, 0x86, 0x86));
    EXPECT_EQ(customs[15], QColor(0xF6, 0xF6, 0xF6));

    // "abc" is stored as 0 and counts as one row: two pages of one entry.
    const QString browser = QStringLiteral("Browser");
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(GetProfileInt(browser, QStringLiteral("HtmlRow"), -1), 0);
    EXPECT_EQ(GetProfileInt(browser, QStringLiteral("HtmlIncludeMovie"), -1), 0);
    EXPECT_EQ(GetProfileInt(browser, QStringLiteral("HtmlSameIndexColor"), -1), 0);
    EXPECT_EQ(GetProfileInt(browser, QStringLiteral("HtmlUseGalleryBackImg"), -1), 0);
    // The profile keeps red in the lowest byte: red 0x10, green 0x20 and blue 0x30 make 0x302010,
    // while the page writes the same colour as #102030.
    EXPECT_EQ(GetProfileInt(browser, QStringLiteral("HtmlItemIndexCharColor"), -1), 0x302010);
    int method = -1;
    QString program;
    ASSERT_TRUE(GetCDBurnParam(&method, &program));
    EXPECT_EQ(method, 1);
    const QString folder = GalleryFolderOf(output);
    // One row of one column holds one entry, so two entries need index001 and index002 and no
    // third page.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/index002.html")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/index003.html")));
    const QString index = ReadPage(folder + QStringLiteral("/index001.html"));
    EXPECT_TRUE(
        index.contains(QStringLiteral("<font color=\"#102030\"><h2 align=\"center\">無題</h2></font>")));
    EXPECT_TRUE(index.contains(QStringLiteral("<td align=\"right\""))) << "album layout, right";
    // The browser is given the top page that the user named, not the index page in the folder, and
    // is given it once.
    EXPECT_EQ(m_urls.opened, QList<QUrl>{QUrl::fromLocalFile(output)});
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
}

TEST_F(GalleryRunTest, CancelKeepsEverythingAsItWas)
{
    Import(Picture(QStringLiteral("a.jpg")));
    Show(m_root);
    SelectAll();
    ScopedSeams seam(SeamSet().set<IHtmlAlbumMaker>(&m_maker));
    // A save dialog, should one come, is noted and closed.
    bool fileDialog = false;
    // A save dialog would wait for a user and hang the test. The timer keeps running inside a
    // modal loop, so it can find the dialog and reject it.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* f = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            fileDialog = true;
            f->reject();
        }
    });
    watch.start(10);
    testsupport::WhenModal("CDlgMakeHTMLWizard", [&](QWidget* w) {
        auto* wizard = static_cast<CDlgMakeHTMLWizard*>(w);
        // A value typed on the first page and a box clicked on the third: neither may reach the
        // profile once the wizard is cancelled.
        Item<QComboBox>(wizard->m_page1, 4005)->setEditText(QStringLiteral("9"));
        Button(wizard, CDlgMakeHTMLWizard::IDC_NEXT)->click();
        Button(wizard, CDlgMakeHTMLWizard::IDC_NEXT)->click();
        Item<QCheckBox>(wizard->m_page3, 4028)->click();
        wizard->GetDlgItem<QPushButton>(IDCANCEL)->click();
    });
    m_frame->OnCommand(cmd::MakeHtml);
    Settle();
    EXPECT_FALSE(fileDialog);
    // Looks for the key itself, since reading a value would give a default and hide whether
    // anything was written.
    EXPECT_FALSE(Profile().contains(QStringLiteral("Browser/HtmlRow")));
    EXPECT_FALSE(Profile().contains(QStringLiteral("BurnStage/CDWriteMethod")));
}

TEST_F(GalleryRunTest, TheDiscStageHoldsTheTopPageAsAlbumHtmlBesideItsFolder)
{
    HtmlAlbumItems items;
    Add(items, Picture(QStringLiteral("a.jpg"), 64, 48), IT_PICTURE);
    const QString top = testsupport::MakeTempDir(QStringLiteral("cd")) + QStringLiteral("/photos.html");
    ASSERT_EQ(WriteHtmlGallery(HtmlGallerySettings(), items, top), GalleryWriteResult::Written);
    QString stage;
    ASSERT_TRUE(GetTempBurnStagePath(&stage));
    // A stray file and a stray folder from an earlier stage; both must be gone, or they would be
    // written to the disc too.
    ASSERT_TRUE(testsupport::WriteBytes(stage + QStringLiteral("/left-over.txt"), "old"));
    ASSERT_TRUE(QDir().mkpath(stage + QStringLiteral("/old folder")));

    QStringList offered;
    // Starts as a text the dialog would not give, so an empty value afterwards proves that the
    // callback ran and read it.
    QString programOffered = QStringLiteral("unset");
    testsupport::WhenModal("CDlgCDWriting", [&](QWidget* w) {
        auto* dlg = static_cast<CDlgCDWriting*>(w);
        offered = dlg->m_paths;
        programOffered = dlg->m_strWritingProgram;
        dlg->GetDlgItem<QPushButton>(IDCANCEL)->click();
    });
    OutputGalleryToCd(top, 1, QString());
    Settle();
    // Only the top page is renamed. The folder keeps the name photos.files, because the page's
    // forwarding address names it.
    EXPECT_EQ(offered,
        (QStringList{stage + QStringLiteral("/album.html"), stage + QStringLiteral("/photos.files")}));
    EXPECT_TRUE(programOffered.isEmpty());
    EXPECT_EQ(testsupport::ReadBytes(stage + QStringLiteral("/album.html")), testsupport::ReadBytes(top));
    // The staged top page still leads into the folder beside it.
    EXPECT_TRUE(ReadPage(stage + QStringLiteral("/album.html"))
                    .contains(QStringLiteral("URL=photos.files/index001.html")));
    EXPECT_TRUE(QFile::exists(stage + QStringLiteral("/photos.files/index001.html")));
    EXPECT_TRUE(QFile::exists(stage + QStringLiteral("/photos.files/gallery0001.jpg")));
    EXPECT_FALSE(QFile::exists(stage + QStringLiteral("/left-over.txt")));
    EXPECT_FALSE(QFile::exists(stage + QStringLiteral("/old folder")));
    EXPECT_EQ(m_boxes.count(), 0u);
}

// Reads a page as a browser builds it, scripts run and forwarding followed.
QString BrowserDom(const QString& path)
{
    // Gives an empty text when the tool is missing or does not end in time, so a caller must check
    // for that before it looks for things that should be absent.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (tool.isEmpty())
        return QString();
    QProcess p;
    // The time budget lets the top page's forwarding happen before the page is dumped. The address
    // is fully encoded, because a bare "#" in the file name would start a fragment and cut the
    // path short.
    p.start(tool,
        {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
            QStringLiteral("--virtual-time-budget=3000"), QStringLiteral("--dump-dom"),
            QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
    // Returning here destroys the QProcess, which also kills a browser that still runs.
    if (!p.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(GalleryRunTest, HostileTextsShowAsTextInARealBrowser)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        << "chromium is installed by scripts/install-deps";
    HtmlAlbumItems items;
    // Markup that would retitle the page or raise an alert if any of it reached the browser as
    // elements.
    const QString comment = QStringLiteral("<script>document.title='x'</script><img src=x onerror=alert(1)>");
    Add(items, Picture(QStringLiteral("a.jpg"), 64, 48), IT_PICTURE, 0, comment,
        QStringLiteral("𠮷 2024/01/02"));
    HtmlGallerySettings s;
    // Beside the markup, "%d" would be eaten or replaced if the title were ever used as a format
    // string.
    s.title = QStringLiteral("A&B <i>\"50%d\"</i>");
    // A cell of the default table layout prints no date, so an album layout is needed to get these
    // texts onto the page.
    s.layout = 1;
    // The space and the "#" must be escaped in the forwarding address, or the browser would not
    // reach the folder "my #1.files".
    const QString top = testsupport::MakeTempDir(QStringLiteral("hostile")) + QStringLiteral("/my #1.html");
    ASSERT_EQ(WriteHtmlGallery(s, items, top), GalleryWriteResult::Written);
    // Read as raw bytes: the character is U+20BB7, which is 134071 in decimal, and the page must
    // hold it as that reference.
    const QByteArray bytes = testsupport::ReadBytes(GalleryFolderOf(top) + QStringLiteral("/index001.html"));
    EXPECT_TRUE(bytes.contains("&#134071; 2024/01/02")) << "no \"?\" for a character outside the code page";
    EXPECT_TRUE(ReadPage(top).contains(QStringLiteral("URL=my%20%231.files/index001.html")));

    // Opened through the top page, the browser lands on the first index page.
    const QString dom = BrowserDom(top);
    // Fatal, because an empty text would pass all the checks below for things that must be absent.
    ASSERT_FALSE(dom.isEmpty());
    // The browser writes text back with only the ampersand and the angle brackets escaped, so
    // quotation marks appear plain here although the page file escapes them.
    EXPECT_TRUE(dom.contains(QStringLiteral("<title>A&amp;B &lt;i&gt;\"50%d\"&lt;/i&gt;</title>")))
        << qPrintable(dom);
    EXPECT_TRUE(
        dom.contains(QStringLiteral("<h2 align=\"center\">A&amp;B &lt;i&gt;\"50%d\"&lt;/i&gt;</h2>")));
    EXPECT_TRUE(dom.contains(
        QStringLiteral("&lt;script&gt;document.title='x'&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;")));
    EXPECT_TRUE(dom.contains(QStringLiteral("𠮷 2024/01/02")));
    // Escaped text reads "&lt;script", so this pattern can match only a real element.
    EXPECT_FALSE(dom.contains(QStringLiteral("<script")));
    EXPECT_FALSE(dom.contains(QStringLiteral("<i>")));
    EXPECT_FALSE(dom.contains(QStringLiteral("<img src=\"x\"")));
    // This picture stands on the index page, so finding it shows that the forwarding was followed.
    EXPECT_TRUE(dom.contains(QStringLiteral("<img src=\"index0001.jpg\"")));
}

} // namespace
