#include "correction/blur/blurprogress.h"
#include "shell/progress/dlgprogressstatus.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {
class RecordingProgress final : public IProgress
{
public:
    void SetRange(int, int) override { }
    void SetPos(int pos) override { positions.push_back(pos); }
    void SetText(const QString&) override { }
    // Reading the flag clears it, so one cancel stops one report and the next report goes on.
    int CheckCancel() override { return std::exchange(cancel, 0); }
    void SetWindowText(const QString&) override { }
    std::vector<int> positions;
    int cancel = 0;
};
} // namespace

TEST(BlurProgressCallback, AnswersByDialogAndPercent)
{
    EXPECT_EQ(BlurProgressCallback(nullptr, 50), 0);
    RecordingProgress p;
    // A percent outside 0 to 100 answers stop and must not reach SetPos, while both ends, 0 and
    // 100, are accepted.
    EXPECT_EQ(BlurProgressCallback(&p, -1), 1);
    EXPECT_EQ(BlurProgressCallback(&p, 101), 1);
    EXPECT_TRUE(p.positions.empty());
    EXPECT_EQ(BlurProgressCallback(&p, 0), 0);
    EXPECT_EQ(BlurProgressCallback(&p, 100), 0);
    EXPECT_EQ(p.positions, (std::vector<int>{0, 100}));
    // A cancel is answered once, at the next report.
    p.cancel = 1;
    EXPECT_EQ(BlurProgressTrampoline(&p, 40), 1);
    EXPECT_EQ(BlurProgressTrampoline(&p, 60), 0);
}

TEST(BlurProgressCallback, MovesTheStatusDialogsBarAndSeesItsCancel)
{
    CDlgProgressStatus dialog(QStringLiteral("手ぶれ・ピンぼけ修整"));
    ASSERT_TRUE(dialog.Create());
    dialog.SetRange(0, 100);
    EXPECT_EQ(BlurProgressCallback(&dialog, 30), 0);
    EXPECT_EQ(dialog.Part().Pos(), 30);
    dialog.OnCancel();
    EXPECT_EQ(BlurProgressCallback(&dialog, 31), 1);
    EXPECT_EQ(BlurProgressCallback(&dialog, 32), 0);
    dialog.DestroyWindow();
}
