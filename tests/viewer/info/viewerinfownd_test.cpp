// The information pane beside the picture: the EXIF text's tab layout as the
// pane lays it out.
#include "viewer/info/viewerinfownd.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// The picture size's two lines, in the pane's usual width: each stays one line,
// and the height stands under the width.
TEST(ViewerInfoPaneTest, ThePictureSizesHeightStandsUnderItsWidth)
{
    CViewerInfoWnd pane;
    pane.resize(210, 600);
    ItemData item;
    item.ItemDateTime = COleDateTime(2025, 3, 15, 9, 30, 0);
    pane.Fill(item,
        QStringLiteral("【メーカー名】\t\tTavrenco\r\n【画像ｻｲｽﾞ】\t\t(w)4000\r\n\t\t\t(h)3000\r\n"
                       "【撮影日時】\t\t2025:03:15 09:30:00\r\n"));
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QPlainTextEdit* exif = pane.ExifField();
    ASSERT_LT(exif->viewport()->width(), 200) << "the pane is narrower than the tab layout's lines";
    QTextDocument* doc = exif->document();
    auto xOf = [&](const QString& text) -> qreal {
        const QTextBlock block = doc->find(text).block();
        if (!block.isValid() || !block.layout())
            return -1;
        const int at = int(block.text().indexOf(text));
        return block.layout()->lineForTextPosition(at).cursorToX(at);
    };
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (!b.text().trimmed().isEmpty()) {
            ASSERT_NE(b.layout(), nullptr);
            EXPECT_EQ(b.layout()->lineCount(), 1) << qPrintable(b.text());
        }
    const qreal w = xOf(QStringLiteral("(w)")), h = xOf(QStringLiteral("(h)"));
    EXPECT_GT(w, 0);
    EXPECT_EQ(h, w);
}

} // namespace
