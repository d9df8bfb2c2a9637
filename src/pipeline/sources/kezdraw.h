#pragma once
// The drawing files of the companion drawing program ("Kez Draw" files): a
// two-colour picture, run-length coded, that the import turns into a BMP file image.
#include <QByteArray>
#include <QString>

// Results of ReadKezDraw.
enum KezDrawResult : int {
    KEZDRAW_OK = 0,
    KEZDRAW_NOT_DRAWING = -1, // no signature, or a header that describes no picture
    KEZDRAW_NO_MEMORY = -2, // the picture cannot be held (or is larger than any drawing)
    KEZDRAW_CANNOT_OPEN = -10,
};

// Reads the drawing file at `path` and replaces `block` with a complete 1-bit BMP
// file image (top-down rows, palette white then black); `size` receives its length.
// Data that end before the picture is complete leave the rest of it white.
// On failure `block` and `size` are left as they were.
int ReadKezDraw(QByteArray& block, qsizetype& size, const QString& path);
