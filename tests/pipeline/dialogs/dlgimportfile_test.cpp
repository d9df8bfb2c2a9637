/*
 * Runs the file choosing dialogs in a temporary folder and checks which names they accept, which
 * message they show and which paths they hand back. A zero timer queues the user's actions,
 * DoModal starts the event loop that delivers them, and the test reads the result code, the
 * recorded messages and the selected files once the loop has ended. A refused choice leaves the
 * dialog open, so the helper cancels it; IDCANCEL together with the stayed-open flag therefore
 * means refused or only navigated, not closed by the user.
 */
#include "pipeline/dialogs/dlgimportfile.h"
#include "support/testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using testsupport::MessageRecorder;

namespace {

const QString kTooMany = QStringLiteral(
    "インポートできるファイル数を超えています。\nこのフォルダにインポートできるファイル数は %1件です。");
const QString kTooLong
    = QStringLiteral("ファイル名が長すぎるか、または複数選択されたファイル数が多すぎます。");
// Labels and pattern lists alternate between the bars, and a double bar ends the text. The space
// after the semicolon is deliberate input: it must not reach the resulting name filter.
const QString kFilter = QStringLiteral("画像|*.jpg; *.png|動画|*.mpg||");

QStringList MakeFiles(const QString& dir, int count, const QString& stem = QStringLiteral("pic"))
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1%2.jpg").arg(stem).arg(i);
        testsupport::WriteBytes(dir + QLatin1Char('/') + name, QByteArray("x"));
        names << name;
    }
    return names;
}

// Two names become "pic0.jpg" "pic1.jpg", the form in which several files are typed into one name
// edit.
QString Quoted(const QStringList& names)
{
    QStringList quoted;
    for (const QString& n : names)
        quoted << QLatin1Char('"') + n + QLatin1Char('"');
    return quoted.join(QLatin1Char(' '));
}

// Runs the dialog in `dir`, types the names into its name edit and presses OK.
// When the dialog stays open after that, it is cancelled: the result then is
// IDCANCEL and `stayedOpen` is set.
int ConfirmNames(CDlgMultiFileOpen& dlg, const QString& dir, const QString& typed, bool* stayedOpen)
{
    dlg.setDirectory(dir);
    *stayedOpen = false;
    // The action is queued before DoModal because that call blocks until the dialog ends.
    // Capturing by reference works since the locals outlive the loop. A successful accept hides
    // the dialog, so still being visible afterwards means the choice was not taken, and reject is
    // then needed for DoModal to return.
    QTimer::singleShot(0, &dlg, [&] {
        auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(typed);
        dlg.accept();
        if (dlg.isVisible()) {
            *stayedOpen = true;
            dlg.reject();
        }
    });
    return dlg.DoModal();
}

} // namespace

TEST(DlgImport, FileCountLimit)
{
    const QString dir = testsupport::MakeTempDir();
    const QStringList names = MakeFiles(dir, 4);
    struct Case {
        int limit;
        int chosen;
        bool accepted;
    };
    // The limit is inclusive: 3 files pass a limit of 3 and 4 do not. A limit of 0 refuses even
    // one file, so it does not stand for "unlimited".
    for (const Case& c : {Case{3, 4, false}, Case{3, 3, true}, Case{0, 1, false}, Case{1, 1, true}}) {
        SCOPED_TRACE(QStringLiteral("limit %1, chosen %2").arg(c.limit).arg(c.chosen).toStdString());
        MessageRecorder recorder;
        CDlgImport dlg(
            true, QString(), QString(), OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_EXPLORER, kFilter);
        dlg.m_nMaxImportFiles = c.limit;
        bool stayedOpen = false;
        const QStringList chosen = names.mid(0, c.chosen);
        // A single name is typed bare and several are quoted, so both ways of entering names are
        // covered.
        const int result
            = ConfirmNames(dlg, dir, c.chosen == 1 ? chosen.first() : Quoted(chosen), &stayedOpen);
        if (c.accepted) {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(recorder.count(), 0u);
            QStringList expected;
            for (const QString& n : chosen)
                expected << dir + QLatin1Char('/') + n;
            EXPECT_EQ(dlg.selectedFiles(), expected);
        } else {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(result, IDCANCEL);
            ASSERT_EQ(recorder.count(), 1u);
            EXPECT_EQ(recorder.lastText(), kTooMany.arg(c.limit));
            EXPECT_EQ(recorder.lastCaption(), QStringLiteral("インポート"));
            EXPECT_EQ(recorder.messages().back().type, unsigned(MB_OK));
        }
    }
}

// Paths are limited by the file system only: a file five folders of 200 bytes
// deep is chosen like any other, and a deep folder typed into the name edit is
// entered, not refused.
TEST(DlgImport, DeepFoldersAreOpenedAndTheirFilesChosen)
{
    QString dir = testsupport::MakeTempDir();
    const QString top = dir;
    for (int i = 0; i < 5; ++i) {
        dir += QLatin1Char('/') + QString(200, QLatin1Char('a' + i));
        ASSERT_TRUE(QDir().mkpath(dir));
    }
    // Five levels of 200 letters and a slash add 1005 bytes to the temporary path, while each
    // single name stays short enough for the file system.
    ASSERT_GT(QFile::encodeName(dir).size(), 1000);
    const QStringList names = MakeFiles(dir, 2);
    {
        MessageRecorder recorder;
        CDlgImport dlg(true, QString(), QString(), OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, kFilter);
        dlg.m_nMaxImportFiles = 10;
        bool stayedOpen = false;
        EXPECT_EQ(ConfirmNames(dlg, dir, Quoted(names), &stayedOpen), IDOK);
        EXPECT_FALSE(stayedOpen);
        EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());
        EXPECT_EQ(dlg.selectedFiles(), (QStringList{dir + u'/' + names[0], dir + u'/' + names[1]}));
    }
    {
        MessageRecorder recorder;
        CDlgImport dlg(true, QString(), QString(), OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, kFilter);
        dlg.m_nMaxImportFiles = 10;
        const QString parent = dir.left(dir.lastIndexOf(u'/'));
        bool stayedOpen = false;
        // Only the last folder's name is typed while the dialog stands in its parent. Entering a
        // folder is not a choice, so the dialog stays open and the helper's cancel gives IDCANCEL.
        EXPECT_EQ(ConfirmNames(dlg, parent, dir.mid(parent.size() + 1), &stayedOpen), IDCANCEL);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());
        // Canonical paths are compared so that a symbolic link in the temporary path makes no
        // difference.
        EXPECT_EQ(QFileInfo(dlg.directory().absolutePath()).canonicalFilePath(),
            QFileInfo(dir).canonicalFilePath());
    }
    QDir(top).removeRecursively();
}

TEST(DlgMultiFileOpen, FilterTextBecomesNameFilters)
{
    CDlgMultiFileOpen dlg(true, QString(), QString(), OFN_ALLOWMULTISELECT, kFilter);
    // The trailing double bar must not add an empty third filter.
    EXPECT_EQ(dlg.nameFilters(),
        (QStringList{QStringLiteral("画像 (*.jpg *.png)"), QStringLiteral("動画 (*.mpg)")}));
    EXPECT_EQ(dlg.fileMode(), QFileDialog::ExistingFiles);
}
