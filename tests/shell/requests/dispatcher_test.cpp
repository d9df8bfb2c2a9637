// The dispatcher and the services of the queued requests, on real albums.
#include "requestsfixture.h"
#include "shell/mainframe/externalrequests.h"
#include "shell/mainframe/launchertable.h"
#include "shell/mainframe/preferencescommand.h"
#include "shell/progress/dlgimportprogress.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

using testsupport::MessageRecorder;

namespace {

// Drives the request dispatcher from outside: a test fills the frame's queues by hand, clears
// g_bRequestBusy and calls ProcessExternalRequests. The outcome is read from the recorded
// messages, the titles in the album, the files on disk and what is left in the queues. Import
// requests are ini files that the tests write into the import folder next to the pictures they
// name. The call returns only when the run is over, so a press of Cancel or the closing of a
// dialog has to be arranged beforehand, with a timer or WhenModal.
const QString kNoWritable = QStringLiteral("書き込み可能なアルバムフォルダが存在しません。");
const QString kKez = QStringLiteral("KEZからのインポート");

// Writes the text of an import request: a [Command] section with the counts, then one [ImportObjN]
// section per list, numbered from 1. The total is written as given and not checked against the
// lists. An empty list still gets its section, with ItemCount=0.
QByteArray requestFile(const QList<QList<QString>>& objects, int total)
{
    QByteArray text = "[Command]\r\nImportObjCount=" + QByteArray::number(objects.size())
        + "\r\nImportItemTotal=" + QByteArray::number(total) + "\r\n";
    for (qsizetype n = 0; n < objects.size(); ++n) {
        text += "[ImportObj" + QByteArray::number(n + 1)
            + "]\r\nItemCount=" + QByteArray::number(objects[n].size()) + "\r\nStackTitle=束"
            + QByteArray::number(n + 1) + "\r\n";
        for (qsizetype k = 0; k < objects[n].size(); ++k) {
            const QString name = objects[n][k];
            // Splits at the last dot: "p1.png" becomes ItemTitle1=p1 and ItemExt1=png. A name
            // without a dot would be written whole into both keys, so give each one an extension.
            const int dot = int(name.lastIndexOf(u'.'));
            text += "ItemTitle" + QByteArray::number(k + 1) + "=" + name.left(dot).toUtf8() + "\r\n";
            text += "ItemExt" + QByteArray::number(k + 1) + "=" + name.mid(dot + 1).toUtf8() + "\r\n";
        }
    }
    return text;
}

int filesIn(const QString& folder)
{
    // Counts plain files directly in the folder. A folder that does not exist also gives 0, so
    // check for existence separately where that matters.
    return int(QDir(folder).entryList(QDir::Files).size());
}

} // namespace

TEST_F(RequestsTest, WithoutAWritableAlbumTheQueuesButTheConvertersAreGivenUpOnce)
{
    // The flags choose which queues get an entry. The caption and importEmptied are what is
    // expected from the run.
    const struct {
        const char* name;
        bool hotScan, kez, dcf, url, list;
        QString caption;
        bool importEmptied;
    } cases[] = {
        {"everything", true, true, true, true, true, QStringLiteral("インポート"), false},
        {"import file", false, true, false, false, false, QStringLiteral("インポート"), true},
        {"card", false, false, true, false, false, QStringLiteral("自動取り込み"), false},
    };
    // A read-only album is no place to import into.
    makeAlbum(NK_LOCAL_ALBUM, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageRecorder recorder;
        // Written anew on each pass because the import file case deletes it.
        ASSERT_TRUE(testsupport::WriteBytes(importDir() + QStringLiteral("/left.ini"), "x"));
        frame().Requests().m_bHotScanRequest = c.hotScan;
        frame().Requests().m_saPX2ConvertQueue = QStringList{QStringLiteral("/PX2.Import a")};
        frame().Requests().m_saKEZImportQueue
            = c.kez ? QStringList{QStringLiteral("/Import left.ini")} : QStringList{};
        frame().Requests().m_saDCFImportQueue
            = c.dcf ? QStringList{QStringLiteral("/D:/media/x")} : QStringList{};
        frame().Requests().m_saURLImportQueue
            = c.url ? QStringList{QStringLiteral("/Url http://h/a.jpg")} : QStringList{};
        frame().Requests().m_saCommandLineQueue
            = c.list ? QStringList{QStringLiteral("/p/a.jpg")} : QStringList{};
        // The pass before leaves the flag at 1, so it has to be cleared for each run.
        g_bRequestBusy = 0;
        // A converter request would be met before the others: only the first
        // case has one, behind the hot scan, and it stays queued.
        if (!c.hotScan)
            frame().Requests().m_saPX2ConvertQueue.clear();
        frame().ProcessExternalRequests();
        // One message for the whole run, even in the first case, where five kinds of request are
        // given up together.
        ASSERT_EQ(recorder.count(), 1u);
        EXPECT_EQ(recorder.lastText(), kNoWritable);
        // The caption follows the request that was met first. The first case has a card request
        // too, yet its caption is the import one.
        EXPECT_EQ(recorder.lastCaption(), c.caption);
        EXPECT_FALSE(frame().Requests().m_bHotScanRequest);
        EXPECT_TRUE(frame().Requests().m_saKEZImportQueue.isEmpty());
        EXPECT_TRUE(frame().Requests().m_saDCFImportQueue.isEmpty());
        EXPECT_TRUE(frame().Requests().m_saURLImportQueue.isEmpty());
        EXPECT_TRUE(frame().Requests().m_saCommandLineQueue.isEmpty());
        // Giving up does not touch the converter queue: the entry of the first case is still
        // there.
        EXPECT_EQ(frame().Requests().m_saPX2ConvertQueue.size(), c.hotScan ? 1 : 0);
        // Later requests wait for the next operation that ends.
        EXPECT_EQ(g_bRequestBusy, 1);
        // The import folder is emptied only where the import file request is the one met. In the
        // first case that request is dropped too, but its file stays.
        EXPECT_EQ(QFile::exists(importDir() + QStringLiteral("/left.ini")), !c.importEmptied);
    }
}

TEST_F(RequestsTest, AnImportFileWithoutALocalAlbumEmptiesTheImportFolder)
{
    // A network album is the only one here. This leads to a different message from the read-only
    // local album above.
    makeAlbum(NK_NETWORK_ALBUM);
    MessageRecorder recorder;
    ASSERT_TRUE(testsupport::WriteBytes(importDir() + QStringLiteral("/r.ini"), "x"));
    frame().Requests().m_saKEZImportQueue = QStringList{QStringLiteral("/Import r.ini")};
    frame().Requests().m_saCommandLineQueue = QStringList{QStringLiteral("/p/a.jpg")};
    frame().Requests().m_saPX2ConvertQueue = QStringList{QStringLiteral("/PX2.Import b")};
    g_bRequestBusy = 0;
    frame().ProcessExternalRequests();
    // The file list is dropped along with the import request and adds no message of its own.
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.lastText(),
        QStringLiteral("アルバムフォルダが存在しないため、ファイルをインポートできません。"));
    EXPECT_EQ(recorder.lastCaption(), QStringLiteral("インポート"));
    EXPECT_FALSE(QFile::exists(importDir() + QStringLiteral("/r.ini")));
    EXPECT_TRUE(frame().Requests().m_saCommandLineQueue.isEmpty());
    // The converter's request was served before: it starts nothing.
    EXPECT_TRUE(frame().Requests().m_saPX2ConvertQueue.isEmpty());
    // The flag stays at 1 after a run that was given up, as in the test above.
    EXPECT_EQ(g_bRequestBusy, 1);
}

TEST_F(RequestsTest, ConverterRequestsAreDroppedAndTheRunGoesOnToTheFileList)
{
    const int album = makeAlbum();
    const QString source = testsupport::MakeTempDir(QStringLiteral("src"));
    picture(source + QStringLiteral("/写真 1.jpg"));
    MessageRecorder recorder;
    frame().Requests().m_saPX2ConvertQueue
        = QStringList{QStringLiteral("/PX2.Import a"), QStringLiteral("/PX2.Import b")};
    // The path contains a space, so it is put in quotes to be taken as one file.
    frame().Requests().m_saCommandLineQueue
        = QStringList{QLatin1Char('"') + source + QStringLiteral("/写真 1.jpg\"")};
    g_bRequestBusy = 0;
    frame().ProcessExternalRequests();
    EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());
    // Both entries are gone without a message, and the run still reached the file list behind
    // them.
    EXPECT_TRUE(frame().Requests().m_saPX2ConvertQueue.isEmpty());
    EXPECT_EQ(g_bRequestBusy, 0);
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    EXPECT_EQ(kind, int(NK_LOCAL_ALBUM));
    EXPECT_EQ(number, album);
    // The null string names the album's top folder. The picture is there under its full file name,
    // space included.
    EXPECT_EQ(titlesIn(QString()), QStringList{QStringLiteral("写真 1.jpg")});
    // The run ends by showing the current folder again.
    ASSERT_FALSE(view().redisplayed.isEmpty());
    EXPECT_EQ(view().redisplayed.last().Kind, int(NK_LOCAL_ALBUM));
}

TEST_F(RequestsTest, AnImportFileGoesInPassesOfTheFolderLimitAndStopsAtAnEmptyObject)
{
    makeAlbum();
    // Lowers the folder limit so that twelve pictures are enough to need a second pass.
    frame().Settings().KankyoShowFolderMax2000 = 10;
    QStringList first;
    for (int i = 1; i <= 12; ++i) {
        first << QStringLiteral("p%1.png").arg(i);
        // Each picture gets its own shade of red, from 20 to 240, so no two have the same content.
        picture(importDir() + QStringLiteral("/p%1.png").arg(i), QColor(i * 20, 0, 0));
    }
    picture(importDir() + QStringLiteral("/later.png"));
    // A name that would reach out of the import folder is refused.
    picture(g_UserDataDir + QStringLiteral("secret.png"));
    // Twelve items, then none, then one. The empty object in the middle has to end the request
    // before later.png is reached.
    QList<QList<QString>> objects{first, {}, {QStringLiteral("later.png")}};
    const QByteArray text = requestFile(objects, 13);
    ASSERT_TRUE(testsupport::WriteBytes(importDir() + QStringLiteral("/要求.ini"), text));
    MessageRecorder recorder;
    frame().Requests().m_saKEZImportQueue = QStringList{QStringLiteral("/Import 要求.ini")};
    g_bRequestBusy = 0;
    frame().ProcessExternalRequests();
    EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());

    const QString root = m_albumDirs.first();
    // The first pass fills a folder to the limit of 10; the remaining 12 - 10 = 2 go into a second
    // one with " (2)" added to its name.
    EXPECT_EQ(filesIn(root + u'/' + kKez), 10);
    EXPECT_EQ(filesIn(root + u'/' + kKez + QStringLiteral(" (2)")), 2);
    // A third folder would mean that the object after the empty one was imported.
    EXPECT_FALSE(QDir(root + u'/' + kKez + QStringLiteral(" (3)")).exists());
    // Each pass is one stack of its items.
    EXPECT_EQ(titlesIn(kKez), QStringList{QStringLiteral("束1")});
    // Both folders carry the same stack title, because both passes come from the first object.
    EXPECT_EQ(titlesIn(kKez + QStringLiteral(" (2)")), QStringList{QStringLiteral("束1")});
    // The request's files are gone with the request.
    EXPECT_EQ(filesIn(importDir()), 0);
}

TEST_F(RequestsTest, ImportFileNamesThatLeaveTheImportFolderAreRefused)
{
    makeAlbum();
    // A real picture just outside the import folder, so a refusal cannot be explained by a missing
    // file.
    picture(g_UserDataDir + QStringLiteral("secret.png"));
    picture(importDir() + QStringLiteral("/ok.jpg"));
    // A path that leaves the folder, an empty name and a file that is not there all get the same
    // message.
    const struct {
        QString request;
        QString message;
    } requests[] = {
        {QStringLiteral("/Import ../secret.png"), QStringLiteral("インポート情報がありません。")},
        {QStringLiteral("/Import \"\""), QStringLiteral("インポート情報がありません。")},
        {QStringLiteral("/Import missing.ini"), QStringLiteral("インポート情報がありません。")},
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(qPrintable(r.request));
        // A new recorder on each pass, so the count of 1 belongs to this request alone.
        MessageRecorder recorder;
        frame().Requests().m_saKEZImportQueue = QStringList{r.request};
        g_bRequestBusy = 0;
        frame().ProcessExternalRequests();
        ASSERT_EQ(recorder.count(), 1u);
        EXPECT_EQ(recorder.lastText(), r.message);
    }
    // An item named with "../" in the request file is refused; the others come in.
    ASSERT_TRUE(testsupport::WriteBytes(importDir() + QStringLiteral("/r.ini"),
        requestFile({{QStringLiteral("../secret.png"), QStringLiteral("ok.jpg")}}, 2)));
    MessageRecorder recorder;
    frame().Requests().m_saKEZImportQueue = QStringList{QStringLiteral("/Import r.ini")};
    frame().ProcessExternalRequests();
    // At least one message is required for the refused item; neither its wording nor the exact
    // number is fixed here.
    EXPECT_GE(recorder.count(), 1u);
    // The refused item comes first in the file, so this also shows that the import goes on after
    // it.
    EXPECT_EQ(titlesIn(kKez), QStringList{QStringLiteral("ok.jpg")});
    // Emptying the import folder after the request must not reach the file outside it.
    EXPECT_TRUE(QFile::exists(g_UserDataDir + QStringLiteral("secret.png")));
}

TEST_F(RequestsTest, ACancelEndsTheImportFileRequest)
{
    makeAlbum();
    picture(importDir() + QStringLiteral("/a.png"));
    picture(importDir() + QStringLiteral("/b.png"));
    // Two objects of one item each, so that a cancel during the first leaves a whole object still
    // to come.
    ASSERT_TRUE(testsupport::WriteBytes(importDir() + QStringLiteral("/r.ini"),
        requestFile({{QStringLiteral("a.png")}, {QStringLiteral("b.png")}}, 2)));
    MessageRecorder recorder;
    // The user presses Cancel as soon as the progress shows.
    QTimer press;
    // Runs each time events are dispatched during the import and does nothing until the progress
    // dialog is visible.
    QObject::connect(&press, &QTimer::timeout, [&] {
        // The dialog has no parent widget, so it is looked for among the application's top-level
        // widgets.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<CDlgImportProgress*>(w);
            if (!dlg || !dlg->isVisible())
                continue;
            for (QPushButton* b : dlg->findChildren<QPushButton*>())
                b->click();
            // One press is enough; without the stop, the timer would go on firing.
            press.stop();
        }
    });
    // Has to be started before the import, since ProcessExternalRequests does not return in
    // between.
    press.start(0);
    frame().Requests().m_saKEZImportQueue = QStringList{QStringLiteral("/Import r.ini")};
    g_bRequestBusy = 0;
    frame().ProcessExternalRequests();
    // Neither object was imported: the cancel of the first ended the request.
    EXPECT_EQ(titlesIn(kKez), QStringList{});
    // A second folder would mean that b.png was taken up after the cancel.
    EXPECT_FALSE(QDir(m_albumDirs.first() + u'/' + kKez + QStringLiteral(" (2)")).exists());
    // A cancelled run ends with the flag at 0, unlike one given up for lack of an album.
    EXPECT_EQ(g_bRequestBusy, 0);
}

TEST_F(RequestsTest, AFileIsRegisteredInPlaceOnlyWhenItLiesInsideTheAlbum)
{
    // The paths below are joined by spaces without quotes, so the path of this folder must not
    // contain a space.
    const QString parent = testsupport::MakeTempDir(QStringLiteral("p"));
    makeAlbum(NK_LOCAL_ALBUM, false, parent + QStringLiteral("/A"));
    QDir().mkpath(parent + QStringLiteral("/A/sub"));
    // The name begins like the album's folder, so comparing the start of the path as plain text
    // would wrongly place A2/y.jpg inside A.
    QDir().mkpath(parent + QStringLiteral("/A2"));
    picture(parent + QStringLiteral("/A2/y.jpg"));
    // Requested as A/../z.jpg: the path starts with the album's folder, but the file lies outside
    // it.
    picture(parent + QStringLiteral("/z.jpg"));
    picture(parent + QStringLiteral("/w.jpg"));
    // The link lies in the album while its target does not. The target decides, so the picture has
    // to be copied.
    ASSERT_TRUE(QFile::link(parent + QStringLiteral("/w.jpg"), parent + QStringLiteral("/A/link.png")));
    picture(parent + QStringLiteral("/A/sub/x.jpg"));
    g_DesktopManager.CloseDesktop(0);
    MessageRecorder recorder;
    // Copies first: a file registered in place makes its folder the current one.
    frame().Requests().m_saCommandLineQueue
        = QStringList{parent + QStringLiteral("/A2/y.jpg ") + parent + QStringLiteral("/A/../z.jpg ") + parent
            + QStringLiteral("/A/link.png ") + parent + QStringLiteral("/A/sub/x.jpg")};
    g_bRequestBusy = 0;
    frame().ProcessExternalRequests();
    EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());
    // These three were copied to the album's top folder. The link came in under the name of its
    // target, w.jpg, and not as link.png.
    EXPECT_EQ(titlesIn(QString()),
        (QStringList{QStringLiteral("w.jpg"), QStringLiteral("y.jpg"), QStringLiteral("z.jpg")}));
    EXPECT_EQ(titlesIn(QStringLiteral("sub")), QStringList{QStringLiteral("x.jpg")});
    // Registered where it lies: no copy of it was made.
    EXPECT_EQ(filesIn(parent + QStringLiteral("/A/sub")), 1);
    // The source is still there: a file from outside is copied, not moved.
    EXPECT_TRUE(QFile::exists(parent + QStringLiteral("/A2/y.jpg")));
    FolderData current;
    g_DesktopManager.GetSelection(&current, nullptr);
    // x.jpg was last in the list and was registered in place, which made its folder the current
    // one.
    EXPECT_EQ(current.Path, QStringLiteral("sub"));
}

// The preferences and the launcher settings hold requests back while their
// dialogs are open, and serve them when the dialogs close.
TEST_F(RequestsTest, PreferencesAndLauncherSettingsHoldRequestsUntilTheyClose)
{
    makeAlbum();
    MessageRecorder recorder;
    // Pairs the class name of the dialog to wait for with the command that opens it.
    const std::pair<const char*, std::function<void()>> ways[]{
        {"CDlgKankyoPropSheet", [this] { (void)frame().Preferences().OnPreferences(false); }},
        {"CDlgAppLaunchSetting", [this] { (void)frame().Launchers().OnLaunchSettings(); }},
    };
    for (const auto& [dialog, run] : ways) {
        SCOPED_TRACE(dialog);
        g_bRequestBusy = 0;
        // A converter request suits this test because serving it just drops it, with no import and
        // no message.
        frame().Requests().m_saPX2ConvertQueue = QStringList{QStringLiteral("/PX2.Import a")};
        // Both start at -1, a value neither can take in the dialog, so a handler that never ran
        // fails the checks below.
        int busyInside = -1;
        qsizetype queuedInside = -1;
        // Must be set up before run(), which does not return until the dialog is closed. Rejecting
        // the dialog in the handler is what lets it return.
        testsupport::WhenModal(dialog, [&](QWidget* w) {
            busyInside = g_bRequestBusy;
            queuedInside = frame().Requests().m_saPX2ConvertQueue.size();
            static_cast<QDialog*>(w)->reject();
        });
        run();
        EXPECT_EQ(busyInside, 1);
        // The entry was still queued while the dialog was open, so it was held back and not lost.
        EXPECT_EQ(queuedInside, 1);
        // The test never calls ProcessExternalRequests here: the command itself has to serve the
        // queue before it returns.
        EXPECT_TRUE(frame().Requests().m_saPX2ConvertQueue.isEmpty()) << "served when the dialog closed";
        EXPECT_EQ(g_bRequestBusy, 0);
    }
}
