#pragma once
// The HTML gallery as the data pane's command asks for it: the wizard, the
// top page's name, the gallery, the browser and the disc.
#include "browser/launch/featureservices.h"

// The whole run for the items (paths, types, numbers, dates, creators and
// comments in parallel). Everything it has to say it shows itself.
void MakeHtmlAlbum(const HtmlAlbumItems& items);

class CHtmlAlbumMakerService final : public IHtmlAlbumMaker
{
public:
    bool IsAvailable() const override { return true; }
    void MakeHtmlAlbum(const HtmlAlbumItems& items) override { ::MakeHtmlAlbum(items); }
};
