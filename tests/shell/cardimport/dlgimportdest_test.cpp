#include "platform/settings/profile.h"
#include "shell/cardimport/dlgimportdest.h"
#include "shell/cardimport/importdestowner.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const QString kCaption = QStringLiteral("自動取り込み");
const QString kNoAlbum
    = QStringLiteral("ファイルをコピーするアルバムが存在しません。\nアルバム登録の追加をしてください。");
const QString kVanished
    = QStringLiteral("指定したフォルダが存在しません。再度、フォルダを指定してください。");

class FakeOwner : public IImportDestOwner
{
public:
    QString DestinationPath() const override { return path; }
    void SetDestinationPath(const QString& p) override { path = p; }
    QString DestinationText() const override { return text; }
    void SetDestinationText(const QString& t) override { text = t; }
    QString path;
    QString text;
};

const char* const kKeys[]
    = {"LocalDesktopPath", "LocalDesktopVolume", "NetworkDesktopPath", "NetworkDesktopVolume"};

void clearRegistrations()
{
    for (const char* key : kKeys) {
        for (int n = 0; n < 8; ++n)
            DeleteProfileEntry(QStringLiteral("Browser"), QLatin1String(key) + QString::number(n));
    }
}

void writeValue(const QString& name, const QString& value)
{
    ASSERT_TRUE(WriteProfileString(QStringLiteral("Browser"), name, value));
    EXPECT_EQ(
        RegReadString(HKEY_CURRENT_USER, QStringLiteral("Software\\Tavrenco\\Orrindav.2.0\\Browser"), name),
        value);
}

// Registers album n of a kind ("Local" / "Network") with its database path and
// its shown text.
void registerAlbum(const char* kind, int n, const QString& dbPath, const QString& volume)
{
    writeValue(QLatin1String(kind) + QStringLiteral("DesktopPath") + QString::number(n), dbPath);
    writeValue(QLatin1String(kind) + QStringLiteral("DesktopVolume") + QString::number(n), volume);
}

// An album folder with its database file and the given sub-folders (made in the
// order given).
QString makeAlbum(const QString& folder, const QStringList& subfolders = {})
{
    EXPECT_TRUE(QDir().mkpath(folder));
    const QString db = folder + QStringLiteral("/QF_desktop.mdb");
    EXPECT_TRUE(testsupport::WriteBytes(db, QByteArray("db")));
    for (const QString& sub : subfolders)
        EXPECT_TRUE(QDir().mkpath(folder + u'/' + sub));
    return db;
}

QString documentsDir()
{
    QString docs;
    EXPECT_TRUE(GetSpecialFolderPath(CSIDL_PERSONAL, &docs));
    return docs;
}

QStringList childTexts(const QTreeWidgetItem* node)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << node->child(i)->text(0);
    return out;
}

QStringList topTexts(const QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

// The node reached by following the texts from the top level, or null.
QTreeWidgetItem* findNode(QTreeWidget* tree, const QStringList& texts)
{
    QTreeWidgetItem* node = nullptr;
    for (const QString& text : texts) {
        QTreeWidgetItem* next = nullptr;
        const int count = node ? node->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem* c = node ? node->child(i) : tree->topLevelItem(i);
            if (c->text(0) == text)
                next = c;
        }
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

void pressOk(QDialog* dlg)
{
    for (QPushButton* b : dlg->findChildren<QPushButton*>()) {
        if (b->text() == QLatin1String("OK"))
            b->click();
    }
}

// Runs the dialog modally; `act` runs inside its loop with the dialog that is
// then modal. A dialog the action leaves open is cancelled afterwards, so that a
// failed check never blocks the run.
int runDialog(FakeOwner* owner, const std::function<void(QDialog*, QTreeWidget*)>& act, bool* ran = nullptr)
{
    CDlgImportDest dlg(owner);
    bool called = false;
    QTimer::singleShot(0, &dlg, [&] {
        called = true;
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        EXPECT_EQ(modal, &dlg);
        if (modal == &dlg)
            act(&dlg, dlg.findChild<QTreeWidget*>());
        if (dlg.isVisible())
            dlg.reject();
    });
    const int result = dlg.DoModal();
    if (ran)
        *ran = called;
    return result;
}

class ImportDestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearRegistrations();
        root = testsupport::MakeTempDir(QStringLiteral("dest"));
    }
    void TearDown() override { clearRegistrations(); }

    QString root;
    testsupport::MessageRecorder recorder;
};

} // namespace

// Registrations that offer nothing: none at all, a database directly in the
// root folder, a database that is gone. The dialog says so, tells the owner to
// choose, keeps its path and ends without being shown.
TEST_F(ImportDestTest, NothingToOfferCancelsWithTheMessage)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> setup;
    };
    const Case cases[] = {
        {"no album", [](const QString&) {}},
        // "/usr" stands for a database file that exists directly in the root.
        {"database in the root folder",
            [](const QString&) { registerAlbum("Local", 0, QStringLiteral("/usr"), QStringLiteral("/")); }},
        {"database missing",
            [](const QString& r) {
                QDir().mkpath(r + QStringLiteral("/gone"));
                registerAlbum(
                    "Local", 0, r + QStringLiteral("/gone/QF_desktop.mdb"), r + QStringLiteral("/gone"));
                registerAlbum(
                    "Network", 0, r + QStringLiteral("/none/QF_desktop.mdb"), QStringLiteral("NAS"));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearRegistrations();
        recorder.clear();
        c.setup(root);
        FakeOwner owner;
        owner.path = QStringLiteral("/previous/place");
        owner.text = QStringLiteral("previous");
        bool shown = true;
        EXPECT_EQ(runDialog(
                      &owner, [](QDialog*, QTreeWidget*) {}, &shown),
            IDCANCEL);
        QApplication::processEvents(); // the unused timer dies with the dialog
        EXPECT_FALSE(shown);
        ASSERT_EQ(recorder.count(), 1u);
        EXPECT_EQ(recorder.lastText(), kNoAlbum);
        EXPECT_EQ(recorder.lastCaption(), kCaption);
        EXPECT_EQ(recorder.messages().back().type, unsigned(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(owner.text, QStringLiteral("取り込み先を選択してください"));
        EXPECT_EQ(owner.path, QStringLiteral("/previous/place"));
    }
}

// Albums in registration order, locals first; unusable registrations are passed
// over without ending the list; sub-folders sorted by name whatever the disk
// gives, without hidden folders, side folders and links.
TEST_F(ImportDestTest, TreeListsAlbumsAndSortedVisibleSubfolders)
{
    const QString a = root + QStringLiteral("/albumA");
    makeAlbum(a,
        {QStringLiteral("b"), QStringLiteral("a10"), QStringLiteral("A2"), QStringLiteral("a9"),
            QStringLiteral(".hidden/deep"), QStringLiteral("QF_desktop.mdb.xml"),
            QStringLiteral("QF_desktop.mdb.Original"), QStringLiteral("b/z"), QStringLiteral("b/Y"),
            QStringLiteral("b/x")});
    // A link back up to the album would never end a walk that followed it.
    ASSERT_EQ(::symlink(QFile::encodeName(a).constData(),
                  QFile::encodeName(a + QStringLiteral("/b/loop")).constData()),
        0);
    ASSERT_EQ(::symlink(QFile::encodeName(a).constData(),
                  QFile::encodeName(a + QStringLiteral("/link")).constData()),
        0);
    const QString c = root + QStringLiteral("/albumC");
    makeAlbum(c, {QStringLiteral("only")});
    const QString n = root + QStringLiteral("/share");
    makeAlbum(n);

    registerAlbum("Local", 0, a + QStringLiteral("/QF_desktop.mdb"), a);
    registerAlbum(
        "Local", 1, root + QStringLiteral("/missing/QF_desktop.mdb"), root + QStringLiteral("/missing"));
    registerAlbum("Local", 2, QStringLiteral("/usr"), QStringLiteral("root"));
    registerAlbum("Local", 3, c + QStringLiteral("/QF_desktop.mdb"), c);
    registerAlbum("Network", 0, n + QStringLiteral("/QF_desktop.mdb"), QStringLiteral("NAS"));

    FakeOwner owner;
    EXPECT_EQ(runDialog(&owner,
                  [&](QDialog* dlg, QTreeWidget* tree) {
                      EXPECT_EQ(dlg->windowTitle(), kCaption);
                      EXPECT_EQ(topTexts(tree), (QStringList{a, c, QStringLiteral("NAS")}));
                      QTreeWidgetItem* albumA = tree->topLevelItem(0);
                      EXPECT_EQ(childTexts(albumA),
                          (QStringList{QStringLiteral("A2"), QStringLiteral("a9"), QStringLiteral("a10"),
                              QStringLiteral("b")}));
                      EXPECT_EQ(childTexts(findNode(tree, {a, QStringLiteral("b")})),
                          (QStringList{QStringLiteral("x"), QStringLiteral("Y"), QStringLiteral("z")}));
                      EXPECT_EQ(childTexts(tree->topLevelItem(1)), QStringList{QStringLiteral("only")});
                      EXPECT_EQ(tree->topLevelItem(2)->childCount(), 0);
                      // Without a destination the first album is selected and closed.
                      EXPECT_EQ(tree->currentItem(), albumA);
                      EXPECT_TRUE(albumA->isSelected());
                      EXPECT_FALSE(albumA->isExpanded());
                  }),
        IDCANCEL);
    EXPECT_EQ(recorder.count(), 0u);
    EXPECT_TRUE(owner.path.isEmpty());
}

// The owner's destination selects its node and opens it and the nodes above it;
// a path that matches nothing leaves the first album selected.
TEST_F(ImportDestTest, OwnersDestinationIsPreselected)
{
    const QString a = root + QStringLiteral("/A");
    const QString b = root + QStringLiteral("/B");
    makeAlbum(a, {QStringLiteral("x/y/z")});
    makeAlbum(b, {QStringLiteral("p/q"), QStringLiteral("P")});
    registerAlbum("Local", 0, a + QStringLiteral("/QF_desktop.mdb"), a);
    registerAlbum("Local", 1, b + QStringLiteral("/QF_desktop.mdb"), b);

    struct Case {
        QString destination;
        QStringList node;
    };
    const Case cases[] = {
        {a + QStringLiteral("/x/y"), {a, QStringLiteral("x"), QStringLiteral("y")}},
        {b + QStringLiteral("/p/q/"), {b, QStringLiteral("p"), QStringLiteral("q")}},
        {b, {b}},
        {b + QStringLiteral("/P"), {b, QStringLiteral("P")}},
        // The file system tells case apart: "/b/p" names another folder.
        {b + QStringLiteral("/p/Q"), {a}},
        {root + QStringLiteral("/elsewhere"), {a}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination.toStdString());
        FakeOwner owner;
        owner.path = c.destination;
        runDialog(&owner, [&](QDialog*, QTreeWidget* tree) {
            QTreeWidgetItem* want = findNode(tree, c.node);
            ASSERT_NE(want, nullptr);
            EXPECT_EQ(tree->currentItem(), want);
            EXPECT_TRUE(want->isSelected());
            const bool matched = c.node.size() > 1 || c.node.front() == b;
            EXPECT_EQ(want->isExpanded(), matched);
            for (QTreeWidgetItem* up = want->parent(); up; up = up->parent())
                EXPECT_TRUE(up->isExpanded());
        });
        EXPECT_EQ(owner.path, c.destination);
    }
}

// OK hands back the real disk path and the shown text: the documents folder
// shown by its familiar name, a network label replaced by its album's folder and
// by no other.
TEST_F(ImportDestTest, OkHandsBackThePathAndItsDisplayText)
{
    const QString docs = documentsDir();
    const QString local = root + QStringLiteral("/NAS/local"); // the label in the middle
    const QString mine = docs + QStringLiteral("/Photos");
    const QString beside = docs + QStringLiteral("2/Other"); // begins like the documents folder
    const QString net1 = root + QStringLiteral("/mnt/share1");
    const QString net2 = root + QStringLiteral("/mnt/share2");
    makeAlbum(local, {QStringLiteral("s/t")});
    makeAlbum(mine, {QStringLiteral("2024/05")});
    makeAlbum(beside, {QStringLiteral("o")});
    makeAlbum(net1, {QStringLiteral("sub")});
    makeAlbum(net2, {QStringLiteral("sub")});
    registerAlbum("Local", 0, local + QStringLiteral("/QF_desktop.mdb"), local);
    registerAlbum("Local", 1, mine + QStringLiteral("/QF_desktop.mdb"), mine);
    registerAlbum("Local", 2, beside + QStringLiteral("/QF_desktop.mdb"), beside);
    registerAlbum("Network", 0, net1 + QStringLiteral("/QF_desktop.mdb"), QStringLiteral("NAS"));
    registerAlbum("Network", 1, net2 + QStringLiteral("/QF_desktop.mdb"), QStringLiteral("NAS-2"));

    const QString myName = QStringLiteral("マイ ドキュメント");
    struct Case {
        QStringList node;
        QString path;
        QString text;
    };
    const Case cases[] = {
        {{local, QStringLiteral("s"), QStringLiteral("t")}, local + QStringLiteral("/s/t"),
            local + QStringLiteral("/s/t")},
        {{local}, local, local},
        {{myName + QStringLiteral("/Photos"), QStringLiteral("2024"), QStringLiteral("05")},
            mine + QStringLiteral("/2024/05"), myName + QStringLiteral("/Photos/2024/05")},
        {{beside, QStringLiteral("o")}, beside + QStringLiteral("/o"), beside + QStringLiteral("/o")},
        {{QStringLiteral("NAS"), QStringLiteral("sub")}, net1 + QStringLiteral("/sub"),
            net1 + QStringLiteral("/sub")},
        {{QStringLiteral("NAS-2"), QStringLiteral("sub")}, net2 + QStringLiteral("/sub"),
            net2 + QStringLiteral("/sub")},
        {{QStringLiteral("NAS-2")}, net2, net2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node.join(u'|').toStdString());
        FakeOwner owner;
        owner.path = QStringLiteral("/before");
        const int result = runDialog(&owner, [&](QDialog* dlg, QTreeWidget* tree) {
            QTreeWidgetItem* node = findNode(tree, c.node);
            ASSERT_NE(node, nullptr) << topTexts(tree).join(u'|').toStdString();
            tree->setCurrentItem(node);
            pressOk(dlg);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(owner.path, c.path);
        EXPECT_EQ(owner.text, c.text);
    }
    EXPECT_EQ(recorder.count(), 0u);
}

// A chosen folder that vanished: the message, a fresh tree without it, the
// dialog stays open and the owner keeps its destination.
TEST_F(ImportDestTest, VanishedFolderRebuildsTheTreeAndStaysOpen)
{
    const QString a = root + QStringLiteral("/A");
    makeAlbum(a, {QStringLiteral("keep"), QStringLiteral("gone/inner")});
    registerAlbum("Local", 0, a + QStringLiteral("/QF_desktop.mdb"), a);

    FakeOwner owner;
    owner.path = a + QStringLiteral("/keep");
    owner.text = QStringLiteral("text");
    const int result = runDialog(&owner, [&](QDialog* dlg, QTreeWidget* tree) {
        QTreeWidgetItem* gone = findNode(tree, {a, QStringLiteral("gone")});
        ASSERT_NE(gone, nullptr);
        tree->setCurrentItem(gone);
        // A file now in the folder's place is no destination either.
        ASSERT_TRUE(QDir(a + QStringLiteral("/gone")).removeRecursively());
        ASSERT_TRUE(testsupport::WriteBytes(a + QStringLiteral("/gone"), QByteArray("x")));
        pressOk(dlg);

        EXPECT_TRUE(dlg->isVisible());
        ASSERT_EQ(recorder.count(), 1u);
        EXPECT_EQ(recorder.lastText(), kVanished);
        EXPECT_EQ(recorder.lastCaption(), kCaption);
        EXPECT_EQ(childTexts(tree->topLevelItem(0)), QStringList{QStringLiteral("keep")});
        EXPECT_EQ(tree->currentItem(), findNode(tree, {a, QStringLiteral("keep")}));

        // The fresh tree still hands over a folder that exists.
        pressOk(dlg);
        EXPECT_FALSE(dlg->isVisible());
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(owner.path, a + QStringLiteral("/keep"));
    EXPECT_EQ(owner.text, a + QStringLiteral("/keep"));
    EXPECT_EQ(recorder.count(), 1u);
}

// When every album vanished meanwhile, the fresh tree has nothing to offer: the
// no-album message and the dialog cancels.
TEST_F(ImportDestTest, VanishedAlbumsCancelAfterOk)
{
    const QString a = root + QStringLiteral("/A");
    makeAlbum(a, {QStringLiteral("s")});
    registerAlbum("Local", 0, a + QStringLiteral("/QF_desktop.mdb"), a);

    FakeOwner owner;
    owner.path = QStringLiteral("/kept");
    const int result = runDialog(&owner, [&](QDialog* dlg, QTreeWidget* tree) {
        tree->setCurrentItem(findNode(tree, {a, QStringLiteral("s")}));
        ASSERT_TRUE(QDir(a).removeRecursively());
        pressOk(dlg);
        EXPECT_FALSE(dlg->isVisible());
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(recorder.count(), 2u);
    EXPECT_EQ(recorder.messages()[0].text, kVanished);
    EXPECT_EQ(recorder.messages()[1].text, kNoAlbum);
    EXPECT_EQ(owner.text, QStringLiteral("取り込み先を選択してください"));
    EXPECT_EQ(owner.path, QStringLiteral("/kept"));
}
