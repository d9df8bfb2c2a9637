// With nothing registered every seam answers with its substitute, as the program
// does where the upper layer is absent, and the first use of each is reported by
// name.
#include "pipeline/import/storageformat.h"
#include "pipeline/sync/folderinfo.h"
#include "pipeline/transfer/itemtransfer.h"
#include "platform/fs/volumes.h"
#include "platform/imaging/formattables.h"
#include "platform/imaging/lead.h"
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"
#include "store/items/itemproperties.h"
#include "store/services/commentdialog.h"
#include "store/services/mainframe.h"
#include "store/services/mhtarchiver.h"
#include "store/services/propertydialog.h"
#include "support/testenv.h"

#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Asks each seam in a table for its answer while nothing is registered, and checks both the answer
// and the warning that goes with it. Each case pairs a seam's name with a closure that uses the
// seam and tests the result. The closure runs twice: the first run must produce exactly one
// warning with that name, the second none. The warnings reach g_warnings through a Qt message
// handler, and the list is global because such a handler is a plain function that cannot capture
// anything.
QStringList g_warnings;

// While installed, this takes the place of the previous handler, and messages that are not seam
// warnings are dropped, not passed on.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(QStringLiteral("Seam ")))
        g_warnings.append(text);
}

} // namespace

TEST(SeamSubstitutes, EachAnswersAsWithoutTheUpperLayerAndIsReportedOnce)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("subst"));
    const QString picture = dir + QStringLiteral("/p.png");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture, "PNG"));
    const QString html = dir + QStringLiteral("/page.html");
    ASSERT_TRUE(testsupport::WriteBytes(html, "<html><body>x</body></html>"));

    struct Case {
        const char* seam;
        std::function<void()> use; // asks the seam and checks its answer
    };
    // The order matters, since only the first use of a seam is reported. Were the message box
    // shown first, its lookup of the main window would put a second warning into its own case and
    // leave none for IMainWindow.
    const Case cases[] = {
        // Before the box, which asks for the window to stand over.
        {"IMainWindow", [] { EXPECT_EQ(MainWindow(), nullptr); }},
        {"IMessageSink",
            [] {
                // The real box: shown over no window, answered with its default button.
                testsupport::WhenModal("QMessageBox",
                    [](QWidget* w) { static_cast<QMessageBox*>(w)->defaultButton()->click(); });
                // The click is arranged before the call because the modal box blocks until it is
                // answered. MB_DEFBUTTON2 makes the second of Yes and No the default, hence IDNO.
                EXPECT_EQ(ShowMessage(QStringLiteral("本文"), QString(), MB_YESNO | MB_DEFBUTTON2), IDNO);
            }},
        {"VolumeProvider",
            [dir] {
                const std::optional<VolumeInfo> v = Volumes().volumeOf(dir);
                // A fatal failure here leaves only the closure, so the loop goes on and the
                // handler is still restored.
                ASSERT_TRUE(v.has_value()); // the system's own answer
                EXPECT_TRUE(dir.startsWith(v->rootPath));
            }},
        {"IMainFrame",
            [] {
                IMainFrame& frame = MainFrame();
                EXPECT_EQ(frame.GetMainView(), nullptr);
                EXPECT_TRUE(frame.IsQuickTimeReady());
                EXPECT_EQ(
                    frame.PromptMediaSwap(QStringLiteral("1234-ABCD"), QStringLiteral("CARD")), IDCANCEL);
                EXPECT_EQ(frame.Settings().FolderItemLimit(), 2000);
                frame.BeginModalState();
                frame.EndModalState();
            }},
        {"ICommentDialog",
            [] {
                CommentDialogData data;
                data.Comment = QStringLiteral("前");
                EXPECT_EQ(CommentDialog().DoModal(data), IDCANCEL);
                // A cancelled dialog must hand back the caller's data untouched.
                EXPECT_EQ(data.Comment, QStringLiteral("前"));
            }},
        {"IPropertyDialog",
            [] {
                PropertyDialogData data;
                data.Creator = QStringLiteral("私");
                EXPECT_EQ(PropertyDialog().DoModal(data), IDCANCEL);
                EXPECT_EQ(data.Creator, QStringLiteral("私"));
            }},
        {"IMhtWriter",
            [dir, html] {
                // The page alone, as a one-part archive.
                QStringList taken;
                const QString mht = dir + QStringLiteral("/page.mht");
                // The closure runs twice with the same target, so the second call has to succeed
                // although page.mht already exists.
                ASSERT_TRUE(MhtWriter().Html2Mht(html, mht, dir, taken));
                EXPECT_TRUE(taken.isEmpty());
                EXPECT_TRUE(testsupport::ReadBytes(mht).startsWith("MIME-Version: 1.0\r\n"));
            }},
        {"IImageFileDescriber",
            [picture] {
                // The format and depth the picture was loaded with.
                CLead control;
                ASSERT_EQ(control.LoadFile(picture, 0, 1, 1), 0);
                QString format, depth;
                Seam<IImageFileDescriber>().Describe(&control, picture, &format, &depth);
                // The expected names are worked out from what the control itself loaded, so no
                // format number is fixed here. The check for a non-empty format keeps two empty
                // strings from passing as a match.
                EXPECT_EQ(format, GetFileFormatName(control.LoadedFormat(), control.LoadedBits()));
                EXPECT_EQ(depth, GetColorDepthName(control.LoadedFormat(), control.LoadedBits()));
                EXPECT_FALSE(format.isEmpty());
            }},
        {"IItemTransferHost",
            [] {
                IItemTransferHost& host = Seam<IItemTransferHost>();
                EXPECT_EQ(host.ShowCopyProgress(), nullptr);
                EXPECT_EQ(host.ShowImportProgress(), nullptr);
                // With nobody to ask about a duplicate, the answer is to skip the entry.
                EXPECT_EQ(host.DuplicateEntry(nullptr, 0), TR_SKIP);
            }},
        {"IFolderInfoHost",
            [] {
                IFolderInfoHost& host = Seam<IFolderInfoHost>();
                EXPECT_EQ(host.CreateProgressText(QStringLiteral("c"), QStringLiteral("t")), nullptr);
                EXPECT_EQ(host.ShowAlbumProperty(AlbumPropertyData()), IDCANCEL);
            }},
    };

    // The call returns the former setting, which is put back at the end so that other tests keep
    // theirs.
    const bool wasOn = SetSeamWarningsForTests(true);
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    {
        // The empty set replaces whatever is registered until the block ends, which happens before
        // the message handler is restored.
        ScopedSeams nothing(SeamSet(), ScopedSeams::FromNothing);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.seam);
            g_warnings.clear();
            c.use();
            // The whole list is compared, so a closure that touches a second unreported seam fails
            // as well.
            EXPECT_EQ(g_warnings,
                QStringList{QStringLiteral("Seam %1 is not registered; its substitute answers")
                                .arg(QLatin1String(c.seam))});
            // Only the first use is reported.
            g_warnings.clear();
            c.use();
            EXPECT_TRUE(g_warnings.isEmpty());
        }
    }
    qInstallMessageHandler(previous);
    SetSeamWarningsForTests(wasOn);
}
