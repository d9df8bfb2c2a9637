// The tree's node pictures, asked for in any order: each index shows its own
// kind in its own colour, an index no kind uses is empty, and one outside the
// list is null.
#include "albumtree/model/nodeimages.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// How many pixels of the picture are exactly the colour.
int Count(const QIcon& icon, const QColor& colour)
{
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour.rgba();
    return n;
}

} // namespace

TEST(NodeImages, EachIndexShowsItsKindInItsColourWhateverTheOrderAskedIn)
{
    CNodeImages images;
    // Backwards, then forwards: the pictures do not depend on what was drawn before.
    for (const bool backwards : {true, false}) {
        SCOPED_TRACE(backwards ? "backwards" : "forwards");
        for (int i = 0; i < 11; ++i) {
            const int kind = backwards ? 11 - i : i + 1;
            for (int colour = 0; colour <= 8; ++colour) {
                const int index = CNodeImages::ImageIndex(kind, colour, false);
                ASSERT_GE(index, 0);
                const QIcon& icon = images.Image(index);
                ASSERT_FALSE(icon.isNull()) << kind << " " << colour;
                // The kinds with folder colours are filled with the colour's swatch.
                if (CNodeImages::ImageIndex(kind, colour, false) != CNodeImages::ImageIndex(kind, 0, false)) {
                    EXPECT_GT(Count(icon, CNodeImages::SwatchColor(colour)), 20) << kind << " " << colour;
                }
            }
        }
    }
    // The ninth picture of a colour run is the last coloured one; the index
    // after it belongs to no kind and is wholly transparent.
    const int afterRun = CNodeImages::ImageIndex(2, 8, false) + 1;
    EXPECT_EQ(Count(images.Image(afterRun), QColor(0, 0, 0, 0)), 256);
    EXPECT_TRUE(images.Image(-1).isNull());
    EXPECT_TRUE(images.Image(CNodeImages::kCount).isNull());
    // Asked again, the same picture.
    const int folder = CNodeImages::ImageIndex(3, 4, false);
    EXPECT_EQ(images.Image(folder).cacheKey(), images.Image(folder).cacheKey());
}
