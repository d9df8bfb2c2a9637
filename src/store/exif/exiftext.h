#pragma once
// The EXIF side file of an item as labelled lines of text, for the property
// dialog, the viewer's information pane and the dialogs that append an item's
// EXIF data to its comment. The user picks which of the 35 fields show and in
// which order (the frame's KankyoExifPositions); the text comes in two layouts,
// values aligned with tabs or put after a full-width colon.
#include "store/records/records.h"

#include <QString>
#include <array>

class CDesktopManager;
class ExifXmlDocument;

inline constexpr int kExifTextFieldCount = 35;

// Builds the text from a read side file with the given display positions.
QString FormatExifDocument(
    const ExifXmlDocument& doc, const std::array<int, kExifTextFieldCount>& positions, bool colonLayout);

// Reads the item's side file from the side folder of the album of kind and number
// that holds the item (0, 0: the current album) and builds the text with the
// frame's positions. true when the text was built (it may be empty); false with
// an empty text when the album is unknown or the side file is missing or
// unreadable.
bool FormatExifText(const CDesktopManager& manager, int albumKind, int albumNo, const ItemData& item,
    QString& text, bool colonLayout);
