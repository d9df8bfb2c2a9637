#pragma once
// Writes a whole HTML gallery once its design and the top page's name are
// chosen: empties (after asking) and makes the gallery folder, writes the top
// page, the index pages with the pictures and movies of their entries, one page
// per entry, and copies the design's images beside them.
#include "browser/launch/featureservices.h"
#include "output/gallery/gallerysettings.h"

#include <QString>
#include <functional>

class CDlgProgressStatus;
class QWidget;

enum class GalleryWriteResult {
    Written, // every page written
    Declined, // the user kept an existing gallery folder's content
    Failed, // a page could not be created (the user has been told)
    Cancelled, // the user stopped it: nothing written, an older gallery as it was
};

// The gallery folder of a top page: beside it, named after it without its
// extension, followed by ".files".
QString GalleryFolderOf(const QString& topPage);

// Entries and index pages for the settings: N (videos left out when movies are
// not included) and P (at least one row and one column a page).
int GalleryEntryCount(const HtmlGallerySettings& settings, const HtmlAlbumItems& items);
int GalleryIndexPageCount(const HtmlGallerySettings& settings, int entryCount);

// The pages are written inside a progress window whose Cancel stops the run;
// `onProgress` is called with it once it shows (the tests cancel it).
GalleryWriteResult WriteHtmlGallery(const HtmlGallerySettings& settings, const HtmlAlbumItems& items,
    const QString& topPage, const std::function<void(CDlgProgressStatus&)>& onProgress = {});
