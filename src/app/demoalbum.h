#pragma once
// A small album made for the screenshots: generated pictures with shooting dates,
// a three-page TIFF and a short video, imported into a fresh local album that
// becomes the current one.
#include <QString>

// Makes the album in `folder` and selects its root; false with a reason in
// `error` when a step fails.
bool MakeDemoAlbum(const QString& folder, QString* error);
