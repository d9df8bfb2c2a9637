// Renaming in place over the strip and opening an item with its application.
#include "browser/dialogs/dlgtitlechange.h"
#include "browser/operations/itemchanges.h"
#include "shell/controls/titleedit.h"
#include "viewer/strip/viewerthumbwnd.h"
#include "viewer/viewerfixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <sys/stat.h>

using namespace viewertest;

namespace {

const QString kCaption = QStringLiteral("タイトル変更");

class StripRenameTest : public ViewerAlbumTest
{
protected:
    void SetUp() override
    {
        ViewerAlbumTest::SetUp();
        if (HasFatalFailure())
            return;
        m_item = addFileItem(QStringLiteral("a"), QStringLiteral("jpg"), IT_PICTURE, "picture bytes");
        m_strip = std::make_unique<CViewerThumbWnd>(m_browser.Context());
        m_strip->resize(190, 500);
        m_strip->show();
        m_strip->m_nFolderNo = m_root.FolderNo;
        m_strip->m_nCurrentItemNo = m_item.ItemNo;
        m_strip->m_itemRenamed = [this](qint32 no) { m_renamed << no; };
        m_strip->LoadItems();
    }
    void TearDown() override
    {
        m_strip.reset();
        ViewerAlbumTest::TearDown();
    }
    // Types the text into the edit and presses Enter; the end arrives queued.
    void rename(const QString& text)
    {
        m_strip->BeginTitleEdit();
        CTitleEdit* edit = m_strip->TitleEdit();
        ASSERT_TRUE(edit && edit->isVisible());
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::qWait(10);
    }
    bool editShown() const { return m_strip->TitleEdit() && m_strip->TitleEdit()->isVisible(); }
    bool fileExists(const QString& name) const { return QFileInfo::exists(m_albumDir + u'/' + name); }

    ItemData m_item;
    std::unique_ptr<CViewerThumbWnd> m_strip;
    QList<qint32> m_renamed;
};

// With extensions shown, a.jpg becomes b.png: the file, the row and the
// viewer's copy follow.
TEST_F(StripRenameTest, RenameWithTheExtension)
{
    MainFrame().Settings().KankyoShowExtMode = 1;
    testsupport::MessageRecorder messages;
    rename(QStringLiteral("  b.png "));
    EXPECT_EQ(messages.count(), 0u) << qPrintable(messages.lastText());
    EXPECT_FALSE(fileExists(QStringLiteral("a.jpg")));
    EXPECT_TRUE(fileExists(QStringLiteral("b.png")));
    const ItemData row = record(m_item.ItemNo);
    EXPECT_EQ(row.Title, QStringLiteral("b"));
    EXPECT_EQ(row.Ext, QStringLiteral("png"));
    EXPECT_EQ(m_strip->CurrentEntry()->item.Title, QStringLiteral("b"));
    EXPECT_EQ(m_renamed, QList<qint32>{m_item.ItemNo});
    EXPECT_FALSE(editShown());

    // The same text, or Esc, changes nothing and says nothing.
    rename(QStringLiteral("b.png"));
    m_strip->BeginTitleEdit();
    m_strip->TitleEdit()->setText(QStringLiteral("z.png"));
    QTest::keyClick(m_strip->TitleEdit(), Qt::Key_Escape);
    QTest::qWait(10);
    EXPECT_TRUE(fileExists(QStringLiteral("b.png")));
    EXPECT_EQ(messages.count(), 0u);
    EXPECT_EQ(m_renamed.size(), 1);
}

// A stack is renamed through the title change dialog of its document and pages:
// its folder is handed to the dialog, and what the dialog wrote reaches the
// strip and the viewer.
TEST_F(StripRenameTest, AStackOpensTheTitleChangeDialog)
{
    const ItemData p1 = addFileItem(QStringLiteral("p1"), QStringLiteral("jpg"), IT_PICTURE, "page one");
    const ItemData p2 = addFileItem(QStringLiteral("p2"), QStringLiteral("jpg"), IT_PICTURE, "page two");
    ItemData stack;
    stack.FolderNo = m_root.FolderNo;
    stack.Title = QStringLiteral("書類");
    const qint32 pages[]{p1.ItemNo, p2.ItemNo};
    ASSERT_TRUE(db().MakeStack(pages, 2, stack)) << qPrintable(db().m_strError);
    m_strip->m_nCurrentItemNo = stack.ItemNo;
    m_strip->LoadItems();
    ASSERT_EQ(m_strip->CurrentEntry()->item.ItemNo, stack.ItemNo);

    QString shownDir;
    int shownPages = 0;
    testsupport::WhenModal("CDlgTitleChange", [&](QWidget* w) {
        auto* dlg = static_cast<CDlgTitleChange*>(w);
        shownDir = dlg->m_strDir;
        shownPages = dlg->Pages()->topLevelItemCount();
        dlg->GetDlgItem<QLineEdit>(CDlgTitleChange::IDC_DOC_TITLE)->setText(QStringLiteral("見積書"));
        dlg->CheckDocumentTitle();
        EXPECT_TRUE(dlg->EndPageEdit(0, QStringLiteral("見積書の表紙")));
        dlg->GetDlgItem<QPushButton>(IDOK)->click();
    });
    m_strip->RenameCurrent();
    EXPECT_EQ(shownDir, m_albumDir) << "the folder without its trailing slash";
    EXPECT_EQ(shownPages, 2);
    EXPECT_FALSE(editShown()) << "no edit in place for a stack";
    EXPECT_EQ(record(stack.ItemNo).Title, QStringLiteral("見積書"));
    EXPECT_EQ(record(p1.ItemNo).Title, QStringLiteral("見積書の表紙"));
    EXPECT_TRUE(fileExists(QStringLiteral("見積書の表紙.jpg")));
    EXPECT_EQ(m_strip->CurrentEntry()->item.Title, QStringLiteral("見積書"));
    EXPECT_EQ(m_renamed, QList<qint32>{stack.ItemNo});

    // A single item still gets the edit in place.
    m_strip->m_nCurrentItemNo = m_item.ItemNo;
    m_strip->LoadItems();
    m_strip->RenameCurrent();
    EXPECT_TRUE(editShown());
}

// The browser shows the strip's folder: the title change dialog's rows reach
// the browser's item list, and the strip shows titles through that list, also
// for a change made in the browser; an in-place rename reaches the list too.
TEST_F(StripRenameTest, TitleChangesGoThroughTheItemList)
{
    const ItemData p1 = addFileItem(QStringLiteral("p1"), QStringLiteral("jpg"), IT_PICTURE, "page one");
    const ItemData p2 = addFileItem(QStringLiteral("p2"), QStringLiteral("jpg"), IT_PICTURE, "page two");
    ItemData stack;
    stack.FolderNo = m_root.FolderNo;
    stack.Title = QStringLiteral("書類");
    const qint32 pages[]{p1.ItemNo, p2.ItemNo};
    ASSERT_TRUE(db().MakeStack(pages, 2, stack)) << qPrintable(db().m_strError);
    for (const qint32 no : {stack.ItemNo, m_item.ItemNo}) {
        auto entry = std::make_unique<ItemEntry>();
        entry->Item = record(no);
        ASSERT_TRUE(g_ItemArray.SetAtGrow(g_ItemArray.GetSize(), std::move(entry)));
    }
    m_strip->m_nCurrentItemNo = stack.ItemNo;
    m_strip->LoadItems();
    auto stripTitle = [this](qint32 no) {
        for (const CViewerThumbWnd::Entry* e : m_strip->DisplayList())
            if (e->item.ItemNo == no)
                return e->item.Title;
        return QString();
    };
    QSignalSpy changes(&g_ItemArray, &QAbstractItemModel::dataChanged);

    testsupport::WhenModal("CDlgTitleChange", [&](QWidget* w) {
        auto* dlg = static_cast<CDlgTitleChange*>(w);
        dlg->GetDlgItem<QLineEdit>(CDlgTitleChange::IDC_DOC_TITLE)->setText(QStringLiteral("見積書"));
        dlg->CheckDocumentTitle();
        dlg->GetDlgItem<QPushButton>(IDOK)->click();
    });
    m_strip->RenameCurrent();
    ASSERT_GE(changes.count(), 1);
    EXPECT_EQ(
        g_ItemArray.GetAt(g_ItemArray.IndexOfItemNo(stack.ItemNo))->Item.Title, QStringLiteral("見積書"));
    EXPECT_EQ(stripTitle(stack.ItemNo), QStringLiteral("見積書"));

    // A change the browser applied to its list: the strip takes the row from
    // the list (the album still has the old title).
    ItemData renamed = record(m_item.ItemNo);
    renamed.Title = QStringLiteral("別名");
    ItemChanges fromBrowser;
    fromBrowser.changed.push_back(renamed);
    ApplyItemChanges(g_ItemArray, fromBrowser);
    EXPECT_EQ(stripTitle(m_item.ItemNo), QStringLiteral("別名"));
    EXPECT_EQ(record(m_item.ItemNo).Title, QStringLiteral("a"));

    // The in-place rename of a single item reaches the list.
    m_strip->m_nCurrentItemNo = m_item.ItemNo;
    m_strip->LoadItems();
    ASSERT_EQ(m_strip->CurrentEntry()->item.Title, QStringLiteral("a"));
    MainFrame().Settings().KankyoShowExtMode = 0;
    rename(QStringLiteral("b"));
    EXPECT_EQ(record(m_item.ItemNo).Title, QStringLiteral("b"));
    EXPECT_EQ(g_ItemArray.GetAt(g_ItemArray.IndexOfItemNo(m_item.ItemNo))->Item.Title, QStringLiteral("b"));
    EXPECT_EQ(stripTitle(m_item.ItemNo), QStringLiteral("b"));
}

// Each refusal with its message; the first kind reopens the edit with the text
// from before, the second ends the rename. Nothing is renamed.
TEST_F(StripRenameTest, Refusals)
{
    MainFrame().Settings().KankyoShowExtMode = 1;
    ASSERT_TRUE(testsupport::WriteBytes(m_albumDir + QStringLiteral("/taken.jpg"), "x"));
    addFileItem(QStringLiteral("row"), QStringLiteral("jpg"), IT_PICTURE, "y");
    ASSERT_TRUE(QFile::remove(m_albumDir + QStringLiteral("/row.jpg")));
    struct Case {
        QString text;
        QString message;
        bool reopens;
    };
    const Case cases[] = {
        {QStringLiteral("   "), QStringLiteral("タイトルを入力してください。"), true},
        {QStringLiteral(".png"), QStringLiteral("タイトルを入力してください。"), true},
        {QStringLiteral("b."), QStringLiteral("有効な拡張子を付けてください。"), true},
        {QStringLiteral("b"), QStringLiteral("有効な拡張子を付けてください。"), true},
        {QStringLiteral("a:b.jpg"), QStringLiteral("タイトルには \"\\/:<>*?| を含めないでください。"), true},
        {QStringLiteral("taken.jpg"), QStringLiteral("このタイトルのファイルが既に存在しています。"), false},
        {QStringLiteral("row.jpg"), QStringLiteral("このタイトルのデータが既に存在しています。"), false},
        {QString(300, u'x') + QStringLiteral(".jpg"), QStringLiteral("データ名が長すぎます。"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        testsupport::MessageRecorder messages;
        rename(c.text);
        ASSERT_EQ(messages.count(), 1u);
        EXPECT_EQ(messages.lastText(), c.message);
        EXPECT_EQ(messages.lastCaption(), kCaption);
        EXPECT_EQ(editShown(), c.reopens);
        if (c.reopens) {
            EXPECT_EQ(m_strip->TitleEdit()->text(), QStringLiteral("a.jpg"));
            QTest::keyClick(m_strip->TitleEdit(), Qt::Key_Escape);
            QTest::qWait(10);
        }
        EXPECT_TRUE(fileExists(QStringLiteral("a.jpg")));
        EXPECT_EQ(record(m_item.ItemNo).Title, QStringLiteral("a"));
    }

    // A file without write bits keeps its name.
    const QString path = m_albumDir + QStringLiteral("/a.jpg");
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);
    testsupport::MessageRecorder messages;
    rename(QStringLiteral("c.jpg"));
    EXPECT_EQ(messages.lastText(), QStringLiteral("このファイルは書き込み禁止です。"));
    EXPECT_TRUE(fileExists(QStringLiteral("a.jpg")));
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0644), 0);
    EXPECT_TRUE(m_renamed.isEmpty());
}

// A row that cannot be written takes the file's new name back.
TEST_F(StripRenameTest, RowFailurePutsTheFileBack)
{
    MainFrame().Settings().KankyoShowExtMode = 0;
    db().Execute(QStringLiteral("CREATE TRIGGER refuse_titles BEFORE UPDATE OF Title ON ItemMST "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    testsupport::MessageRecorder messages;
    rename(QStringLiteral("b"));
    EXPECT_EQ(messages.count(), 1u);
    EXPECT_TRUE(fileExists(QStringLiteral("a.jpg")));
    EXPECT_FALSE(fileExists(QStringLiteral("b.jpg")));
    EXPECT_EQ(record(m_item.ItemNo).Title, QStringLiteral("a"));
    EXPECT_EQ(m_strip->CurrentEntry()->item.Title, QStringLiteral("a"));
    EXPECT_TRUE(m_renamed.isEmpty());
}

// A document opens through the desktop's association with an argument list; a
// file of a kind nothing is associated with is refused with its message.
TEST_F(StripRenameTest, OpenWithTheApplication)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        GTEST_SKIP() << "xdg-utils is not installed (scripts/install-deps)";
    // The associated program: a script that writes the argument it gets.
    const QString dir = testsupport::MakeTempDir(QStringLiteral("opened"));
    const QString out = dir + QStringLiteral("/argument");
    const QString script = dir + QStringLiteral("/writer.sh");
    ASSERT_TRUE(testsupport::WriteBytes(
        script, QStringLiteral("#!/bin/sh\nprintf %s \"$1\" > \"%1\"\n").arg(out).toUtf8()));
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QDir().mkpath(apps);
    ASSERT_TRUE(testsupport::WriteBytes(apps + QStringLiteral("/orrinda-test-writer.desktop"),
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Writer\nExec=%1 %f\n"
                       "MimeType=application/msword;text/plain;\n")
            .arg(script)
            .toUtf8()));
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QDir().mkpath(config);
    ASSERT_TRUE(testsupport::WriteBytes(config + QStringLiteral("/mimeapps.list"),
        "[Default Applications]\napplication/msword=orrinda-test-writer.desktop\n"
        "text/plain=orrinda-test-writer.desktop\n"));

    const ItemData doc
        = addFileItem(QStringLiteral("報告 書"), QStringLiteral("doc"), IT_DOCUMENT, "a document");
    // The desktop's opener follows associations only inside a session with a
    // display; the program always runs in one.
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":orrinda-test");
    testsupport::MessageRecorder messages;
    m_strip->OpenWithApplication(doc.ItemNo);
    EXPECT_EQ(messages.count(), 0u) << qPrintable(messages.lastText());
    // The shell makes the file before printf fills it: wait for the whole argument.
    const QString expected = m_albumDir + QStringLiteral("/報告 書.doc");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QString::fromUtf8(testsupport::ReadBytes(out)) == expected; }, 60000));
    EXPECT_EQ(QString::fromUtf8(testsupport::ReadBytes(out)), expected);
    if (display.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", display);

    const ItemData odd = addFileItem(QStringLiteral("odd"), QStringLiteral("zzq"), IT_OTHER, "\x01\x02\x03");
    m_strip->OpenWithApplication(odd.ItemNo);
    EXPECT_EQ(messages.lastText(), QStringLiteral("このファイルは単独起動できません"));
    EXPECT_EQ(messages.lastCaption(), QStringLiteral("アプリケーションの起動"));
    // Pictures are the viewer's own: nothing is started for them.
    messages.clear();
    m_strip->OpenWithApplication(m_item.ItemNo);
    EXPECT_EQ(messages.count(), 0u);
}

} // namespace

namespace {

// An encrypted item opens in the companion viewer of the program folder, which
// gets the path and the work folder as arguments and the password on its standard
// input; without the companion the file is not found.
TEST_F(StripRenameTest, EncryptedFileThroughTheCompanion)
{
    const ItemData secret = importEncrypted(QStringLiteral("hidden.jpg"), QStringLiteral("PW9"));
    ItemData asOther = secret;
    asOther.ItemType = IT_OTHER; // shown by the companion, not by the viewer
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_TYPE, asOther));
    const QString programDir = testsupport::MakeTempDir(QStringLiteral("program")) + u'/';
    const QString saved = g_ProgramDir;
    g_ProgramDir = programDir;
    auto answerPassword = [] {
        testsupport::WhenModal("CDlgDecryptPassword", [](QWidget* w) {
            for (QLineEdit* e : w->findChildren<QLineEdit*>())
                if (e->isVisible()) {
                    e->setText(QStringLiteral("PW9"));
                    QTest::keyClick(e, Qt::Key_Return);
                    return;
                }
        });
    };

    testsupport::MessageRecorder messages;
    answerPassword();
    m_strip->OpenWithApplication(secret.ItemNo);
    EXPECT_EQ(messages.lastText(), QStringLiteral("ファイルを発見できません"));

    const QString out = programDir + QStringLiteral("seen");
    const QString companion = programDir + QStringLiteral("lockpeek");
    ASSERT_TRUE(testsupport::WriteBytes(companion,
        QStringLiteral("#!/bin/sh\n{ printf '%s|' \"$@\"; cat; } > \"%1.part\" && mv \"%1.part\" \"%1\"\n")
            .arg(out)
            .toUtf8()));
    ASSERT_TRUE(QFile::setPermissions(companion, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    messages.clear();
    answerPassword();
    m_strip->OpenWithApplication(secret.ItemNo);
    EXPECT_EQ(messages.count(), 0u) << qPrintable(messages.lastText());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 60000));
    const QString seen = QString::fromUtf8(testsupport::ReadBytes(out));
    EXPECT_EQ(seen,
        m_albumDir + u'/' + secret.Title + u'.' + secret.Ext + u'|' + g_DesktopManager.GetTmpDir()
            + QStringLiteral("/|PW9\n"));
    g_ProgramDir = saved;
}

} // namespace
