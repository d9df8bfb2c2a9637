// The frame's two update commands: the question first, the check only after OK.
#include "platform/settings/profile.h"
#include "shell/app/commandevent.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/fakeframeview.h"
#include "shell/mainframe/mainframe.h"
#include "shell/mainframe/updatecheck.h"
#include "support/testenv.h"

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::MessageRecorder;

TEST(UpdateCommand, TheQuestionComesFirstAndOnlyOkGoesOn)
{
    ResetProfileForTests();
    Profile().clear();
    // The update server is a closed port of this machine.
    WriteProfileString(
        QStringLiteral("Browser"), QStringLiteral("UpdateServer"), QStringLiteral("https://127.0.0.1:9/"));
    CMainFrame frame([](CMainFrame&) { return std::make_unique<FakeFrameView>(); });
    ASSERT_TRUE(frame.Create());
    MessageRecorder boxes;
    const struct {
        int command;
        const char* opening;
    } cases[] = {
        {cmd::AutoUpdate, "インターネットに接続し、アップデート情報を取得します。"},
        {cmd::FirstUpdateCheck, "このたびはOrrindav.2.0をお買い上げいただきまして"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        boxes.clear();
        boxes.queueAnswer(IDCANCEL);
        EXPECT_FALSE(frame.Updater().OnAutoUpdate(c.command));
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_TRUE(boxes.lastText().startsWith(QString::fromUtf8(c.opening)))
            << qPrintable(boxes.lastText());
        EXPECT_EQ(boxes.messages().back().type & MB_TYPEMASK, unsigned(MB_OKCANCEL));
    }
    // The start-up's posted command asks the first start's question.
    boxes.clear();
    boxes.queueAnswer(IDCANCEL);
    PostCommand(&frame, cmd::FirstUpdateCheck);
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.count() == 1; }, 60000));
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("このたびは")));

    // OK: the check goes to the server, which cannot be reached.
    boxes.clear();
    EXPECT_FALSE(frame.Updater().OnAutoUpdate(cmd::AutoUpdate));
    ASSERT_EQ(boxes.count(), 2u);
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("タヴレンコサーバーに接続できませんでした。")));
    EXPECT_TRUE(frame.isEnabled());
}

} // namespace
