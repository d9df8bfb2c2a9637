#pragma once
// The fixed tables of an HTML gallery and the small conversions its pages need:
// the six designs (background tile, buttons, cell colour), the kinds of movie by
// extension, reading the wizard's typed numbers, and putting user text into a
// page so that it shows as text.
#include <QString>
#include <QStringList>

// One design of the gallery's pages; row 0 is the plain one without a tile.
struct GalleryTheme {
    const char* background; // "" for none
    const char* indexButton;
    const char* nextButton;
    const char* prevButton;
    const char* cellColor; // six hexadecimal digits, without "#"
};

inline constexpr int kGalleryThemeCount = 6;
// The row of the design table; a row outside 0 to 5 gives the plain row.
const GalleryTheme& GalleryThemeRow(int row);
// The design row of a page kind: the chosen tile + 1 when a tile is used and the
// choice names one of the five, else 0.
int GalleryThemeRowFor(bool useBackImage, int backImage);
// The image files of a row, in the order they are copied (tile first when any).
QStringList GalleryThemeFiles(int row);

// The kind of an entry by its file's extension (any case, with the dot): 0 for a
// picture, 1 to 10 for the video kinds.
int MovieKindOf(const QString& path);
// The extension a video of that kind is copied and embedded under (".avi" for a
// kind without its own).
QString MovieKindExtension(int kind);

// The leading whole number of a typed text, as the profile stores it: blanks
// skipped, an optional sign, then digits; 0 when there are none. Too large a
// number gives the largest (smallest) int instead of wrapping round.
int LeadingWholeNumber(const QString& text);
// The same, then held between low and high.
int BoundedWholeNumber(const QString& text, int low, int high);
// The largest side, size of movie and slide delay the gallery accepts.
inline constexpr int kGalleryMaxSide = 9999;

// User text for the text of an element or an attribute value: & < > " ' become
// entities, a character that the page's code page cannot hold becomes a numeric
// character reference.
QString GalleryHtmlText(const QString& text);
// A file name for a URL: every byte of its UTF-8 form outside the unreserved
// characters is percent-encoded.
QString GalleryUrlName(const QString& name);
