/*
 * Loads and stores the gallery settings in the profile and turns the fields kept as text into
 * usable numbers. Reading and writing pass the values on without applying the limits; those are
 * applied only when one of the accessors is called. Code that lays out pages or scales pictures
 * should therefore use the accessors instead of the text fields. The disc-writing method and
 * program travel by a separate pair of functions.
 */
#include "output/gallery/gallerysettings.h"

#include "output/gallery/gallerytables.h"
#include "platform/archive/archivecommands.h"
#include "platform/settings/profile.h"

#include <climits>

namespace {

const QString kSection = QStringLiteral("Browser");

// The default is what a setting has until a value has been stored under its key.
int Get(const char* name, int defaultValue)
{
    return GetProfileInt(kSection, QString::fromLatin1(name), defaultValue);
}

void Put(const char* name, int value)
{
    (void)WriteProfileInt(kSection, QString::fromLatin1(name), value);
}

} // namespace

int HtmlGallerySettings::Rows() const
{
    return BoundedWholeNumber(rows, 1, INT_MAX);
}

// Only layout 0 uses the column text; any other layout has one column, so layout 1 with "4" in
// cols still gives 1.
int HtmlGallerySettings::Columns() const
{
    return layout == 0 ? BoundedWholeNumber(cols, 1, INT_MAX) : 1;
}

// Index pictures, gallery pictures and movies share the same upper limit for a side.
int HtmlGallerySettings::IndexLongSide() const
{
    return BoundedWholeNumber(indexImageSize, 1, kGalleryMaxSide);
}

int HtmlGallerySettings::GalleryLongSide() const
{
    return BoundedWholeNumber(galleryImageSize, 1, kGalleryMaxSide);
}

int HtmlGallerySettings::MovieSize() const
{
    return BoundedWholeNumber(movieSize, 1, kGalleryMaxSide);
}

int HtmlGallerySettings::SlideInterval() const
{
    return BoundedWholeNumber(slideInterval, 1, INT_MAX);
}

// The keys must match those in WriteHtmlGallerySettings letter for letter, odd spellings included;
// a key changed on one side would bring back the default at every read.
HtmlGallerySettings ReadHtmlGallerySettings()
{
    HtmlGallerySettings s;
    s.layout = Get("HtmlType", 0);
    s.rows = QString::number(Get("HtmlRow", 5));
    s.cols = QString::number(Get("HtmlCol", 4));
    s.indexImageSize = QString::number(Get("HtmlIndexImgeSize", 160));
    s.galleryImageSize = QString::number(Get("HtmlIndexGalleryImageSize", 480));
    s.annotation = Get("HtmlAddAnnotation", 1) != 0;
    s.includeMovie = Get("HtmlIncludeMovie", 1) != 0;
    s.movieSize = QString::number(Get("HtmlGalleryMovieSize", 320));
    s.slideShow = Get("HtmlSlideShow", 0) != 0;
    s.slideInterval = QString::number(Get("HtmlSlideShowInterval", 5));
    // Colours pass through the profile as int and are cast back, which keeps all 32 bits. The
    // default 0x808080 is grey in either byte order.
    s.indexBackColor = quint32(Get("HtmlItemIndexBackColor", 0x808080));
    s.indexTextColor = quint32(Get("HtmlItemIndexCharColor", 0));
    s.galleryBackColor = quint32(Get("HtmlItemGalleryBackColor", 0x808080));
    s.galleryTextColor = quint32(Get("HtmlItemGalleryCharColor", 0));
    s.useIndexBackImage = Get("HtmlUseIndexBackImg", 1) != 0;
    s.indexBackImage = Get("HtmlIndexBackImg", 0);
    s.sameAsIndex = Get("HtmlSameIndexColor", 1) != 0;
    s.useGalleryBackImage = Get("HtmlUseGalleryBackImg", 1) != 0;
    s.galleryBackImage = Get("HtmlGalleryBackImg", 0);
    s.openInBrowser = Get("HtmlOpenWebPage", 1) != 0;
    s.writeCD = Get("HtmlCDBurn", 0) != 0;
    (void)GetCDBurnParam(&s.cdWriteMethod, &s.cdWriteProgram);
    return s;
}

void WriteHtmlGallerySettings(const HtmlGallerySettings& s)
{
    // The batch has to exist before the first Put and be committed after the last one.
    ProfileWriteBatch batch;
    Put("HtmlType", s.layout);
    Put("HtmlRow", LeadingWholeNumber(s.rows));
    // The number comes from the text itself and not from Columns(), so a 4 typed for layout 0
    // survives a save made while another layout is chosen.
    Put("HtmlCol", LeadingWholeNumber(s.cols));
    Put("HtmlIndexImgeSize", LeadingWholeNumber(s.indexImageSize));
    Put("HtmlIndexGalleryImageSize", LeadingWholeNumber(s.galleryImageSize));
    Put("HtmlAddAnnotation", s.annotation ? 1 : 0);
    Put("HtmlIncludeMovie", s.includeMovie ? 1 : 0);
    Put("HtmlGalleryMovieSize", LeadingWholeNumber(s.movieSize));
    Put("HtmlSlideShow", s.slideShow ? 1 : 0);
    Put("HtmlSlideShowInterval", LeadingWholeNumber(s.slideInterval));
    Put("HtmlItemIndexBackColor", int(s.indexBackColor));
    Put("HtmlItemIndexCharColor", int(s.indexTextColor));
    Put("HtmlItemGalleryBackColor", int(s.galleryBackColor));
    Put("HtmlItemGalleryCharColor", int(s.galleryTextColor));
    Put("HtmlUseIndexBackImg", s.useIndexBackImage ? 1 : 0);
    Put("HtmlIndexBackImg", s.indexBackImage);
    Put("HtmlSameIndexColor", s.sameAsIndex ? 1 : 0);
    Put("HtmlUseGalleryBackImg", s.useGalleryBackImage ? 1 : 0);
    Put("HtmlGalleryBackImg", s.galleryBackImage);
    Put("HtmlOpenWebPage", s.openInBrowser ? 1 : 0);
    Put("HtmlCDBurn", s.writeCD ? 1 : 0);
    (void)batch.commit();
    (void)WriteCDBurnParam(s.cdWriteMethod, s.cdWriteProgram);
}
