// The information pane beside the picture: every EXIF value reads whole in the
// pane's usual width, beside its label, wrapped within its column.
#include "store/exif/exiftext.h"
#include "viewer/info/viewerinfownd.h"
#include "viewer/viewerfixture.h"
#include "viewer/window/viewerwnd.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

struct ShownValue {
    QString label;
    QString value;
};

// The labels and values of an EXIF text, read from the text itself.
std::vector<ShownValue> ValuesOf(const QString& exifText)
{
    std::vector<ShownValue> out;
    for (QString line : exifText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        ShownValue v;
        if (line.startsWith(QChar(u'【'))) {
            const qsizetype close = line.indexOf(QChar(u'】'));
            v.label = line.left(close + 1);
            line = line.mid(close + 1);
        }
        while (line.startsWith(QLatin1Char('\t')))
            line.remove(0, 1);
        v.value = line;
        if (!v.value.isEmpty())
            out.push_back(v);
    }
    return out;
}

// Every character of every value lies inside the EXIF field's viewport
// sideways (the field scrolls only up and down), right of every label's end.
void ExpectEveryValueReadable(QTextEdit* exif, const QString& exifText)
{
    ASSERT_EQ(exif->horizontalScrollBar()->maximum(), 0) << "the values must not need a sideways scroll";
    const int width = exif->viewport()->width();
    QTextDocument* doc = exif->document();
    const std::vector<ShownValue> values = ValuesOf(exifText);
    ASSERT_FALSE(values.empty());
    int labelEnd = 0;
    for (const ShownValue& v : values) {
        if (v.label.isEmpty())
            continue;
        const QTextCursor found = doc->find(v.label);
        ASSERT_FALSE(found.isNull()) << qPrintable(v.label);
        labelEnd = std::max(labelEnd, exif->cursorRect(found).left());
    }
    int searchFrom = 0;
    for (const ShownValue& v : values) {
        const QTextCursor found = doc->find(v.value, searchFrom);
        ASSERT_FALSE(found.isNull()) << qPrintable(v.value);
        searchFrom = found.selectionEnd();
        for (int pos = found.selectionStart(); pos <= found.selectionEnd(); ++pos) {
            QTextCursor at(doc);
            at.setPosition(pos);
            const QRect r = exif->cursorRect(at);
            EXPECT_GE(r.left(), labelEnd) << qPrintable(v.value) << " char " << pos - found.selectionStart();
            EXPECT_LE(r.left(), width) << qPrintable(v.value) << " char " << pos - found.selectionStart();
        }
    }
}

// A drawn text with the longest labels and long values, in a pane of the
// narrowest width the viewer gives it.
TEST(ViewerInfoPaneTest, EveryValueReadsWholeBesideItsLabel)
{
    CViewerInfoWnd pane;
    pane.resize(200, 700);
    ItemData item;
    item.ItemDateTime = COleDateTime(2025, 3, 15, 9, 30, 0);
    const QString text = QStringLiteral("【ｵﾘｼﾞﾅﾙ名称】\t\tIMG_0001_holiday_by_the_sea.JPG\r\n"
                                        "【画像ｻｲｽﾞ】\t\t(w)4000\r\n\t\t\t(h)3000\r\n"
                                        "【ﾌﾗｯｼｭﾋﾟｯｸｽﾊﾞｰｼﾞｮﾝ】\t0100\r\n"
                                        "【対象物の明るさ(APEX)】7.25 BV\r\n"
                                        "【生成日時】\t\t2025:03:15 09:30:00.25\r\n"
                                        "【ﾕｰｻﾞｰｺﾒﾝﾄ】\t\t海辺で撮った写真、夕方の光がきれいだった日\r\n");
    pane.Fill(item, text);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QTextEdit* exif = pane.ExifField();
    ExpectEveryValueReadable(exif, text);
    // The height stands under the width, in the value column.
    QTextDocument* doc = exif->document();
    const QRect w = exif->cursorRect(doc->find(QStringLiteral("(w)")));
    const QRect h = exif->cursorRect(doc->find(QStringLiteral("(h)")));
    EXPECT_EQ(h.left(), w.left());
    EXPECT_GT(h.top(), w.top());
    // Wider, the values no longer need to wrap: one line each.
    pane.resize(700, 700);
    QTRY_VERIFY(exif->viewport()->width() > 600);
    ExpectEveryValueReadable(exif, text);
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        EXPECT_EQ(b.layout()->lineCount(), 1) << qPrintable(b.text());
}

// Without EXIF data the message stands alone, whole.
TEST(ViewerInfoPaneTest, TheNoExifMessageIsShownAsItIs)
{
    CViewerInfoWnd pane;
    pane.resize(200, 500);
    pane.Fill(ItemData(), QStringLiteral("Exif情報はありません。"));
    EXPECT_EQ(pane.ExifField()->toPlainText(), QStringLiteral("Exif情報はありません。"));
}

class ViewerInfoExifTest : public viewertest::ViewerAlbumTest
{
};

// A camera's JPEG opened in the viewer at its usual size: the pane shows the
// EXIF text the album made from the file, and each value reads whole.
TEST_F(ViewerInfoExifTest, ACamerasValuesReadWholeInTheViewersPane)
{
    exiftest::ExifFields fields;
    fields.thumbnail = QImage(160, 120, QImage::Format_RGB32);
    fields.thumbnail.fill(Qt::darkCyan);
    fields.extra = {{"Exif.Image.Software", "Tavrenco Firmware Version 1.02.003"},
        {"Exif.Image.ImageDescription", "A long description of the harbour at dusk"},
        {"Exif.Photo.PixelXDimension", "4000"}, {"Exif.Photo.PixelYDimension", "3000"}};
    const ItemData jpeg = import(QStringLiteral("IMG_0001.jpg"),
        [&](const QString& p) { return exiftest::MakeJpeg(p, 400, 300, fields); });
    CViewerWnd& v = viewer(0);
    v.SetPaneModeImageText();
    ASSERT_TRUE(open(v, record(jpeg.ItemNo)));
    CViewerInfoWnd* info = v.Info();
    ASSERT_TRUE(info->isVisible());
    QString text;
    ASSERT_TRUE(FormatExifText(g_DesktopManager, 0, 0, record(jpeg.ItemNo), text, false));
    ASSERT_TRUE(text.contains(QStringLiteral("TX-1"))) << qPrintable(text);
    QTextEdit* exif = info->ExifField();
    ASSERT_LE(info->width(), 210) << "the pane's usual width beside the picture";
    ExpectEveryValueReadable(exif, text);
}

} // namespace
