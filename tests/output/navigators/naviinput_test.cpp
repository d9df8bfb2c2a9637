// The input navigator: camera cards found among substitute volumes (temporary
// folders as mount points), the question, the drive choice and the automatic
// import on the chosen root; the refusals by calendar, node and write state;
// the tree node of the current folder found by its exact path; and the
// camera-watch tool started only from the allowed list, without a shell.
#include "output/navigators/camerawatch.h"
#include "output/navigators/camwarden.h"
#include "output/navigators/carddrives.h"
#include "output/navigators/dlgnaviinput.h"
#include "output/navigators/dlgselectdrive.h"
#include "output/navigators/navigatorfixture.h"
#include "shell/cardimport/dlgautoimport.h"
#include "support/platformfakes.h"
#include "support/storefakes.h"

#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace {

// Key of the tool's path setting. Its value FullPath is written by SetPath and removed by
// ClearSetting, under the user's root as well as the machine's.
const QString kInfoKey = QStringLiteral("SOFTWARE\\Tavrenco\\Camwarden\\CamwardenInfo");
const QString kConnectHint = QStringLiteral(
    "デジタルカメラまたはメディアが挿入されているカードリーダを\nUSBケーブルでパソコンと接続してください。");
const QString kCannotStart = QStringLiteral("カムワーデンが起動できない為、取り込み処理が行えません。");
const QString kQuestion = QStringLiteral(
    "DCF規格に準ずるリムーバブルメディアが見つかりました。\nここからファイルを取り込みますか？");

// The waits of WhenAutoImport still pending: a test that ends without the
// import showing ends them, or they would act in a later test on what is gone.
std::vector<QPointer<QTimer>>& PendingWaits()
{
    // The list outlives the single test, so each TearDown empties it. A QPointer turns null once
    // its timer is gone, so deleting a wait that has already fired does nothing.
    static std::vector<QPointer<QTimer>> waits;
    return waits;
}

// Runs the action on the automatic import once it shows.
void WhenAutoImport(std::function<void(CDlgAutoImport*)> action)
{
    // The timer has no parent. It deletes itself after firing, and otherwise TearDown deletes it
    // through the list.
    auto* timer = new QTimer;
    PendingWaits().emplace_back(timer);
    timer->setInterval(10);
    // The import opens from inside nested modal loops, so it is polled for every 10 ms. While the
    // navigator or another dialog is the active modal one the cast gives null and the next tick
    // tries again.
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto* dlg = dynamic_cast<CDlgAutoImport*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // Stopped before the action runs, because the action may spin an event loop and a further
        // tick would run it twice. The deletion is deferred since the timer is still emitting the
        // signal that called this code.
        timer->stop();
        timer->deleteLater();
        action(dlg);
    });
    timer->start();
}

// Sets the album of NavigatorTest beside faked volumes. Tests mount folders with Card and press
// the card button, either through RunCardButton, which also catches the import, or through a
// navigator of their own.
class InputNaviTest : public NavigatorTest
{
protected:
    void SetUp() override
    {
        NavigatorTest::SetUp();
        // The fake provider goes in after the base is set up and is taken out in TearDown before
        // the base goes, so the two nest.
        m_volumes = std::make_unique<ScopedSeams>(SeamSet().set<VolumeProvider>(&m_fakeVolumes));
        m_frame->Settings().KankyoImportCamwardenMode = 1; // the import shows itself
        // A path left in the settings by an earlier run would change what the card button does
        // when no card is found.
        ClearSetting();
        Show(m_root);
    }
    void TearDown() override
    {
        ClearSetting();
        // The watch is a single shared instance, so one started by a test would go on running into
        // the next, after this test's volumes and frame are gone.
        CCameraWatch::Instance().Stop();
        for (QPointer<QTimer>& wait : PendingWaits())
            delete wait.data();
        PendingWaits().clear();
        m_volumes.reset();
        NavigatorTest::TearDown();
    }
    static void ClearSetting()
    {
        // Both roots are cleared because the tool's path is looked up in either. The results are
        // dropped, as the value is usually absent.
        for (const RegRoot root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            (void)RegistryDelete(root, kInfoKey, QStringLiteral("FullPath"));
    }
    // A folder standing for a mounted card, with a camera folder of that name
    // holding one picture.
    QString Card(const QString& dcimName, DriveType type = DRIVE_REMOVABLE)
    {
        // The root ends in a slash, so names can be appended to it and the tests can compare it
        // directly with the roots that FindCardDrives and the import report.
        const QString root = testsupport::MakeTempDir(QStringLiteral("card")) + u'/';
        // An empty name mounts a volume with no camera folder, which must not count as a card.
        if (!dcimName.isEmpty()) {
            EXPECT_TRUE(QDir().mkpath(root + dcimName + QStringLiteral("/100TEST")));
            EXPECT_TRUE(QFile::copy(Picture(QStringLiteral("shot.jpg")),
                root + dcimName + QStringLiteral("/100TEST/IMG_0001.JPG")));
        }
        // The second argument is one more than the number of volumes already mounted: 1 for the
        // first card, 2 for the second, so they differ.
        m_fakeVolumes.mount(root, quint32(m_fakeVolumes.mounted.size() + 1), type);
        return root;
    }
    // Clicks the card button; after the navigator is gone, the import's card
    // root and camera folder are recorded and the import closed.
    struct Imported {
        // Both strings are filled in while the import is open. If it does not open they stay empty
        // and runs stays 0.
        QString root, dcim;
        int runs = 0;
    };
    // Runs a whole navigator. Its click leads to the question, perhaps the drive choice, then the
    // import, which the armed wait records and cancels. When no import comes, the wait stays
    // pending until TearDown, so the target must live as long as the test body.
    void RunCardButton(Imported* imported, std::function<void(QWidget*)> inBetween = {})
    {
        testsupport::WhenModal("CDlgNaviInput", [this, imported, inBetween](QWidget* w) {
            // Handlers for dialogs between the click and the import must be armed before the
            // click, which sets off the whole chain.
            if (inBetween)
                inBetween(w);
            WhenAutoImport([this, imported](CDlgAutoImport* d) {
                ++imported->runs;
                // Read while the import is open, because the setting is expected to be empty again
                // once it has ended.
                imported->root = m_frame->Settings().m_strAutoImportDrive;
                imported->dcim = d->DcimPath();
                // Closing the import lets the modal chain unwind; otherwise Run would not return.
                d->OnCancel();
            });
            Click(w, CDlgNaviInput::IDC_CARD);
        });
        CDlgNaviInput navi(*m_frame, *m_view);
        (void)navi.Run();
    }

    testsupport::FakeVolumes m_fakeVolumes;
    // Declared after the fake volumes and so destroyed before them: the seam holds a pointer to
    // that object.
    std::unique_ptr<ScopedSeams> m_volumes;
};

// Mounts three volumes of which one qualifies, then takes the question both ways: accepted, the
// import runs on that card's root; cancelled, nothing is imported.
TEST_F(InputNaviTest, OneCardIsAskedForAndImportedFromItsRoot)
{
    // A fixed disk with a camera folder and a removable one without are no cards.
    Card(QStringLiteral("DCIM"), DRIVE_FIXED);
    Card(QString());
    const QString card = Card(QStringLiteral("dcim"));
    // The fixed disk drops out here, leaving the empty stick and the card. FindCardDrives then
    // drops the stick for want of a camera folder; the lower-case name "dcim" still matches.
    EXPECT_EQ(RemovableCardDrives().size(), 2);
    EXPECT_EQ(FindCardDrives(), QStringList{card});

    Imported imported;
    RunCardButton(&imported);
    // An assertion that ends the test, since the lines below index the first message. No answer
    // was queued, and the import still went ahead, so the faked box accepts by default.
    ASSERT_GE(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.messages()[0].text, kQuestion);
    EXPECT_EQ(m_boxes.messages()[0].caption, QStringLiteral("入力ナビ"));
    // The mask keeps just the button bits, so an icon added to the question would not fail this
    // check.
    EXPECT_EQ(m_boxes.messages()[0].type & MB_TYPEMASK, unsigned(MB_OKCANCEL));
    EXPECT_EQ(imported.runs, 1);
    EXPECT_EQ(imported.root, card);
    EXPECT_EQ(imported.dcim, card + QStringLiteral("dcim/")) << "the folder as the card names it";
    EXPECT_TRUE(m_frame->Settings().m_strAutoImportDrive.isEmpty()) << "only while the import runs";

    // Cancel to the question: no import.
    m_boxes.clear();
    m_boxes.queueAnswer(IDCANCEL);
    Imported none;
    // No import wait is armed this time. The refusal shows in the single box, the question itself,
    // and in the empty drive list.
    testsupport::WhenModal("CDlgNaviInput", [](QWidget* w) { Click(w, CDlgNaviInput::IDC_CARD); });
    CDlgNaviInput navi(*m_frame, *m_view);
    (void)navi.Run();
    EXPECT_EQ(m_boxes.count(), 1u);
    EXPECT_TRUE(navi.m_saCardDrives.isEmpty());
}

// With more than one card a drive dialog comes between the click and the import. The test reads
// its list, tries OK with nothing selected, then takes the second row, and in a second run cancels
// it.
TEST_F(InputNaviTest, TwoCardsAreChosenAmong)
{
    const QString first = Card(QStringLiteral("DCIM"));
    const QString second = Card(QStringLiteral("Dcim"));
    Imported imported;
    QStringList listed;
    int selectedAtFirst = -1;
    // This handler runs before the card button is clicked, so the inner one is waiting by the time
    // the drive dialog opens.
    RunCardButton(&imported, [&](QWidget*) {
        testsupport::WhenModal("CDlgSelectDrive", [&](QWidget* w) {
            auto* d = static_cast<CDlgSelectDrive*>(w);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("ドライブ選択"));
            QListWidget* list = d->DriveList();
            for (int i = 0; i < list->count(); ++i)
                listed << list->item(i)->text();
            // Taken before the selection is cleared, to record the row offered at first. The
            // starting value -1 would remain if the dialog had not appeared.
            selectedAtFirst = list->currentRow();
            // OK without a choice keeps the dialog open.
            list->clearSelection();
            Click(w, IDOK);
            // The message box is faked and returns at once, so the click is over here and the
            // dialog can be seen to have stayed open.
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(m_boxes.lastText(), QStringLiteral("ドライブを選択してください。"));
            EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("入力ナビ"));
            list->item(1)->setSelected(true);
            Click(w, IDOK);
        });
    });
    // The drives are listed in the order they were mounted, so row 1 is the second card.
    EXPECT_EQ(listed, (QStringList{first, second}));
    EXPECT_EQ(selectedAtFirst, 0);
    EXPECT_EQ(imported.runs, 1);
    EXPECT_EQ(imported.root, second);
    EXPECT_EQ(imported.dcim, second + QStringLiteral("Dcim/"));

    // Cancel in the choice: no import.
    Imported none;
    // Cancelling ends the chain before the import, and the wait armed by RunCardButton does not
    // fire.
    RunCardButton(&none,
        [](QWidget*) { testsupport::WhenModal("CDlgSelectDrive", [](QWidget* w) { Click(w, IDCANCEL); }); });
    EXPECT_EQ(none.runs, 0);
}

// Checks the drive filter by itself on hand-made volumes, with just the root and type filled in,
// so none of these paths need exist.
TEST_F(InputNaviTest, OnlyRemovableVolumesOutsideTheSystemAreLookedAt)
{
    // Type and place must both fit. A removable volume under /run/media is looked at although
    // /run/user is refused, and a fixed disk under /media is refused although a card there is
    // accepted.
    struct Case {
        const char* root;
        DriveType type;
        bool looked;
    } cases[]{
        {"/", DRIVE_REMOVABLE, false},
        {"/boot/efi", DRIVE_REMOVABLE, false},
        {"/proc", DRIVE_REMOVABLE, false},
        {"/run/user/1000/doc", DRIVE_REMOVABLE, false},
        {"/run/media/user/CARD", DRIVE_REMOVABLE, true},
        {"/media/CARD", DRIVE_REMOVABLE, true},
        {"/media/DISK", DRIVE_FIXED, false},
        {"/mnt/cd", DRIVE_CDROM, false},
        {"/mnt/share", DRIVE_REMOTE, false},
    };
    for (const Case& c : cases) {
        VolumeInfo v;
        v.rootPath = QString::fromLatin1(c.root);
        v.type = c.type;
        EXPECT_EQ(IsRemovableCardDrive(v), c.looked) << c.root;
    }
}

// Two rounds of refusals. The first presses the three import buttons in calendar view; the second
// walks through selected nodes and desktops, expecting either one message and a cancelled
// navigator or one recorded command and no message.
TEST_F(InputNaviTest, TheCalendarAndTheDestinationRefuseTheImports)
{
    const QString calendar = QStringLiteral("カレンダー表示の為、ファイルを取り込むことができません。");
    const struct {
        int button;
        const char* caption;
    } buttons[]{{CDlgNaviInput::IDC_CARD, "デジカメから取り込む"},
        {CDlgNaviInput::IDC_SCANNER, "スキャナから取り込む"},
        {CDlgNaviInput::IDC_FILES, "画像ファイルを取り込む"}};
    // A valid card is present, so the card button's refusal can come from the calendar alone.
    Card(QStringLiteral("DCIM"));
    m_frame->Settings().m_bCalendarView = 1;
    for (const auto& b : buttons) {
        m_boxes.clear();
        CDlgNaviInput navi(*m_frame, *m_view);
        EXPECT_EQ(RunClicking(navi, b.button, "CDlgNaviInput"), IDCANCEL);
        ASSERT_EQ(m_boxes.count(), 1u) << b.button;
        EXPECT_EQ(m_boxes.lastText(), calendar);
        EXPECT_EQ(m_boxes.lastCaption(), QString::fromUtf8(b.caption));
    }
    // Turned off again, or the second round would meet the calendar refusal instead of its own.
    m_frame->Settings().m_bCalendarView = 0;
    EXPECT_TRUE(Ran().empty());

    // Removable albums: read-only, writable, unregistered.
    DesktopEntry entry;
    entry.Path = m_dbPath;
    entry.ReadOnly = 1;
    // The manager returns a position counted from 0 while desktop numbers count from 1, hence the
    // + 1: position 0 becomes desktop 1.
    const int readOnly = g_DesktopManager.AddDesktopEntry(NK_REMOVABLE_ALBUM, entry) + 1;
    entry.ReadOnly = 0;
    // The same path is registered a second time, so the two albums differ in the write flag alone.
    const int writable = g_DesktopManager.AddDesktopEntry(NK_REMOVABLE_ALBUM, entry) + 1;
    const QString notFolder = QStringLiteral("ファイルを取り込むことができるフォルダが選択されていません。\n"
                                             "ローカルアルバムのフォルダを選択してください。");
    // Desktop 99 has no entry and stands for an album that is not registered. A search result is
    // refused even in the writable local album, because it is no folder to import into.
    struct Case {
        int kind, current, button;
        const char* text; // null: the command is handed on
        int command;
    } cases[]{
        {NK_REMOVABLE_FOLDER, readOnly, CDlgNaviInput::IDC_SCANNER,
            "取り込み先が書き込み可能ではありません。", 0},
        {NK_REMOVABLE_ALBUM, readOnly, CDlgNaviInput::IDC_FILES, "取り込み先が書き込み可能ではありません。",
            0},
        {NK_REMOVABLE_FOLDER, readOnly, CDlgNaviInput::IDC_CARD, nullptr, 0},
        {NK_REMOVABLE_FOLDER, writable, CDlgNaviInput::IDC_SCANNER, nullptr, cmd::Scan},
        {NK_REMOVABLE_ALBUM, 99, CDlgNaviInput::IDC_FILES, "取り込み先のフォルダが選択されていません。", 0},
        {NK_SEARCH_RESULT, m_albumNo, CDlgNaviInput::IDC_FILES, "取り込み先のフォルダが選択されていません。",
            0},
        {NK_LOCAL_FOLDER, m_albumNo, CDlgNaviInput::IDC_FILES, nullptr, cmd::Import},
    };
    for (const Case& c : cases) {
        m_boxes.clear();
        // Emptied for each case, so a command from the case before cannot satisfy the comparison
        // below.
        m_recorded->ran.clear();
        FolderData node = m_root;
        node.Kind = c.kind;
        node.DesktopNo = c.current;
        // The selected node and the current desktop are set as a pair. Folders and search results
        // of the local album go with NK_LOCAL_ALBUM, the removable kinds with NK_REMOVABLE_ALBUM.
        g_DesktopManager.SetSelection(node, nullptr);
        g_DesktopManager.SetCurrentDesktop(
            c.kind == NK_LOCAL_FOLDER || c.kind == NK_SEARCH_RESULT ? NK_LOCAL_ALBUM : NK_REMOVABLE_ALBUM,
            c.current, false);
        CDlgNaviInput navi(*m_frame, *m_view);
        const int result = RunClicking(navi, c.button, "CDlgNaviInput");
        // The local album is put back before the checks, so each case and the teardown start from
        // the same state.
        g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, m_albumNo, false);
        g_DesktopManager.SetSelection(m_root, nullptr);
        // The card case has a null text but is still refused, so it needs its own branch. Its
        // album is read-only, yet the message speaks of the missing local folder: the kind of node
        // is judged before its write state.
        if (c.button == CDlgNaviInput::IDC_CARD) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(m_boxes.lastText(), notFolder) << "a removable album is no card destination";
            EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("デジカメから取り込む"));
        } else if (c.text) {
            EXPECT_EQ(result, IDCANCEL) << c.kind << " " << c.current;
            EXPECT_EQ(m_boxes.lastText(), QString::fromUtf8(c.text)) << c.kind << " " << c.current;
            EXPECT_TRUE(Ran().empty());
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
            EXPECT_EQ(Ran(), std::vector<int>{c.command});
        }
    }
}

// Two sibling folders differ in case alone, and each must be found as itself. A third spelling
// that matches neither must select nothing.
TEST_F(InputNaviTest, TheCurrentFolderIsFoundAmongTheChildrenByItsExactPath)
{
    for (const char* name : {"photos", "Photos"})
        ASSERT_TRUE(QDir().mkpath(m_albumDir + u'/' + QString::fromLatin1(name)));
    auto owned = std::make_unique<testsupport::FakeDesktopTree>();
    // The view takes ownership of the tree below; this plain pointer stays for reading what gets
    // selected.
    testsupport::FakeDesktopTree* tree = owned.get();
    const TreeNode album = tree->AddNode(NK_LOCAL_ALBUM, m_albumNo);
    const TreeNode lower = tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("photos"));
    const TreeNode upper = tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("Photos"));
    tree->children[album] = {lower, upper};
    m_view->SetTree(std::move(owned));
    m_view->OnTreeSelChanged(album);
    Settle();
    // The search goes through the children of the node selected in the view, so without the album
    // selected the rest would prove nothing.
    ASSERT_EQ(m_view->SelectedNode(), album);

    // "Photos" comes first on purpose of the check: a comparison ignoring case would stop at the
    // child "photos", which stands before it in the list.
    for (const char* current : {"Photos", "photos"}) {
        tree->selectedNodes.clear();
        FolderData node = m_root;
        node.Kind = NK_LOCAL_FOLDER;
        node.Path = QString::fromLatin1(current);
        g_DesktopManager.SetSelection(node, nullptr);
        CDlgNaviInput navi(*m_frame, *m_view);
        navi.SelectCurrentFolderNode();
        EXPECT_EQ(tree->selectedNodes, QList<TreeNode>{node.Path == QLatin1String("Photos") ? upper : lower})
            << current;
    }
    // A folder that is no child selects nothing.
    tree->selectedNodes.clear();
    // "PHOTOS" matches both children when case is ignored, and neither when it is not.
    FolderData other = m_root;
    other.Kind = NK_LOCAL_FOLDER;
    other.Path = QStringLiteral("PHOTOS");
    g_DesktopManager.SetSelection(other, nullptr);
    CDlgNaviInput navi(*m_frame, *m_view);
    navi.SelectCurrentFolderNode();
    EXPECT_TRUE(tree->selectedNodes.isEmpty());
    g_DesktopManager.SetSelection(m_root, nullptr);
}

// ---- the camera-watch tool

class CamwardenTest : public InputNaviTest
{
protected:
    void SetUp() override
    {
        InputNaviTest::SetUp();
        // The canonical path is what pwd prints and what the links in /proc point to, so the
        // comparisons hold even if the temporary folder is reached through a link.
        m_program = QDir(testsupport::MakeTempDir(QStringLiteral("program"))).canonicalPath();
        g_ProgramDir = m_program + u'/';
        // Only the folder exists at first. The file itself appears when the tool has run.
        m_marker = testsupport::MakeTempDir(QStringLiteral("marker")) + QStringLiteral("/started");
    }
    void TearDown() override
    {
        // The test owns these processes. Each is killed and waited for, up to 5 seconds, before
        // its object is deleted.
        for (QProcess* p : m_running) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
        InputNaviTest::TearDown();
    }
    // A tool that writes its working folder and its number of arguments.
    bool WriteTool(const QString& path, bool executable = true)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // The script writes to a temporary name and renames it at the end, so once the marker
        // exists it is complete. It holds two lines, the working folder and the argument count.
        f.write(QStringLiteral("#!/bin/sh\npwd > '%1.tmp'\necho \"$#\" >> '%1.tmp'\nmv '%1.tmp' '%1'\n")
                    .arg(m_marker)
                    .toUtf8());
        // Closed before it can be run, because Linux refuses to execute a file that is still open
        // for writing.
        f.close();
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            p |= QFile::ExeOwner;
        return f.setPermissions(p);
    }
    static void SetPath(const QString& path, RegRoot root = HKEY_CURRENT_USER)
    {
        // A failed assertion here leaves this helper alone; the calling test is marked failed but
        // goes on.
        ASSERT_TRUE(RegistryWrite(root, kInfoKey, QStringLiteral("FullPath"), path));
    }
    // The card button with no card about.
    void RunWithoutCard()
    {
        // Emptied first, so callers can count the boxes of this one run. The navigator ends with
        // IDOK although nothing was imported.
        m_boxes.clear();
        CDlgNaviInput navi(*m_frame, *m_view);
        EXPECT_EQ(RunClicking(navi, CDlgNaviInput::IDC_CARD, "CDlgNaviInput"), IDOK);
    }
    QString Marker() const
    {
        QFile f(m_marker);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString m_program, m_marker;
    std::vector<QProcess*> m_running;
};

// Each case gives a setting that must not lead to a start. The lookup has to return nothing, the
// hint has to show, and the program's own watch has to run instead.
TEST_F(CamwardenTest, OnlyAListedExecutableIsStarted)
{
    const QString outside = testsupport::MakeTempDir(QStringLiteral("outside"));
    // A working tool in the wrong place: if it were started it would leave the marker, so the
    // refusal must come from its location.
    ASSERT_TRUE(WriteTool(outside + QStringLiteral("/camwarden")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/sh"), outside + QStringLiteral("/shell")));
    // The order matters. The tool must be missing before a later case writes it, and the last case
    // replaces that file.
    struct Case {
        const char* name;
        std::function<void()> arrange;
    } cases[]{
        {"no setting", [] {}},
        {"a path outside the list", [&] { SetPath(outside + QStringLiteral("/camwarden")); }},
        {"a link to the shell", [&] { SetPath(outside + QStringLiteral("/shell")); }},
        {"a name without a folder", [&] { SetPath(QStringLiteral("camwarden")); }},
        {"the listed tool missing", [&] { SetPath(m_program + QStringLiteral("/camwarden")); }},
        {"the listed tool not executable",
            [&] {
                ASSERT_TRUE(WriteTool(m_program + QStringLiteral("/camwarden"), false));
                SetPath(m_program + QStringLiteral("/camwarden"));
            }},
        {"the listed name a link",
            [&] {
                // The plain file from the case before is removed, since a link cannot be made over
                // an existing name.
                QFile::remove(m_program + QStringLiteral("/camwarden"));
                ASSERT_TRUE(QFile::link(
                    outside + QStringLiteral("/camwarden"), m_program + QStringLiteral("/camwarden")));
                SetPath(m_program + QStringLiteral("/camwarden"));
            }},
    };
    for (const Case& c : cases) {
        c.arrange();
        EXPECT_TRUE(CamwardenProgram().isEmpty()) << c.name;
        RunWithoutCard();
        // The program's own camera watch takes the tool's place: the user is
        // told to connect the camera, never that the import cannot be done.
        ASSERT_EQ(m_boxes.count(), 1u) << c.name;
        EXPECT_EQ(m_boxes.lastText(), kConnectHint) << c.name;
        EXPECT_NE(m_boxes.lastText(), kCannotStart);
        EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("入力ナビ"));
        EXPECT_TRUE(CCameraWatch::Instance().IsRunning()) << c.name;
        // Gives a tool started by mistake time to leave its marker.
        QTest::qWait(50);
        EXPECT_FALSE(QFile::exists(m_marker)) << c.name << ": nothing may run";
        // Stopped so that the next case's check of IsRunning shows its own start and not this one.
        CCameraWatch::Instance().Stop();
        ClearSetting();
    }
}

// Without the tool, a camera connected after the hint opens the import on its
// card, once.
TEST_F(CamwardenTest, TheProgramsOwnWatchImportsACardConnectedAfterTheHint)
{
    Card(QString()); // a stick without a camera folder is no card
    RunWithoutCard();
    ASSERT_TRUE(CCameraWatch::Instance().IsRunning());
    EXPECT_EQ(m_boxes.lastText(), kConnectHint);
    // The watch is polled by hand, so the test does not depend on its timer. The stick is still in
    // and must not raise the question.
    CCameraWatch::Instance().Poll();
    EXPECT_EQ(m_boxes.count(), 1u) << "nothing new yet";

    const QString card = Card(QStringLiteral("DCIM"));
    Imported imported;
    // Armed before Poll, which asks the question and opens the import before it returns. No
    // navigator is open at this point.
    WhenAutoImport([this, &imported](CDlgAutoImport* d) {
        ++imported.runs;
        imported.root = m_frame->Settings().m_strAutoImportDrive;
        d->OnCancel();
    });
    m_boxes.clear();
    CCameraWatch::Instance().Poll();
    ASSERT_GE(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.messages()[0].text, kQuestion);
    EXPECT_EQ(imported.runs, 1);
    EXPECT_EQ(imported.root, card);
    // The same card still in: no second import.
    m_boxes.clear();
    // A card that stays in has been dealt with and is not offered again at the next poll.
    CCameraWatch::Instance().Poll();
    EXPECT_EQ(m_boxes.count(), 0u);
    EXPECT_EQ(imported.runs, 1);
}

// The opposite of the refusals: a plain executable at the listed place is accepted, started in its
// own folder, and followed by the same hint.
TEST_F(CamwardenTest, TheListedToolStartsInItsFolderWithNoArgumentsThenTheHint)
{
    const QString tool = m_program + QStringLiteral("/camwarden");
    ASSERT_TRUE(WriteTool(tool));
    // The machine's setting serves when the user has none.
    SetPath(tool, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(CamwardenProgram(), tool);
    RunWithoutCard();
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), kConnectHint);
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("入力ナビ"));
    // The tool runs as a separate process, so its marker is waited for, for a minute at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(m_marker); }, 60000));
    EXPECT_EQ(Marker(), m_program + QStringLiteral("\n0\n"));
}

TEST_F(CamwardenTest, ARunningToolIsNotStartedAgain)
{
    // The tool as a real program (a copy of sleep), already running.
    const QString tool = m_program + QStringLiteral("/camwarden");
    // A real binary is needed. For a script the exe link in /proc would name the interpreter and
    // not the tool.
    ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), tool));
    ASSERT_TRUE(QFile(tool).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    SetPath(tool);
    EXPECT_FALSE(IsCamwardenRunning());
    auto* running = new QProcess;
    // Handed to the fixture before it starts, so TearDown ends it even if an assertion below stops
    // the test.
    m_running.push_back(running);
    running->start(tool, {QStringLiteral("30")});
    ASSERT_TRUE(running->waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([] { return IsCamwardenRunning(); }, 60000));
    // Counts the processes whose exe link is the tool. Entries in /proc that are no processes give
    // an empty target and add nothing; a match adds 1.
    auto count = [&] {
        int n = 0;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            n += QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")) == tool;
        return n;
    };
    EXPECT_EQ(count(), 1);
    RunWithoutCard();
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), kConnectHint);
    // Time for a second copy to show up in /proc, if one were started.
    QTest::qWait(100);
    EXPECT_EQ(count(), 1) << "no second copy";
}

} // namespace
