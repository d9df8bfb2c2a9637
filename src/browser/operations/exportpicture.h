#pragma once
// Writing an item's picture out of the album as the export asks: converted to
// another format (or kept in its own), scaled to a new long side and with the
// item's annotations drawn in. The album and the item's own file never change.
#include "browser/operations/itemchanges.h"

namespace itemops {

inline const QString kExportCaption = QStringLiteral("エクスポート");

struct ExportPictureOptions {
    // 0: the file's own format and depth.
    int format = 0;
    // 0: 8 bits.
    int depth = 0;
    int quality = 0;
    bool annotations = false;
    // -1 (or any value below 1) keeps the size.
    int longSide = -1;
};

// Writes the picture of the item, read from source, to target. A source that
// cannot be read ("エラーが発生しました。\nファイル「<source>」は壊れています。")
// and a target that cannot be written ("ファイル「<target>」を保存できませんで
// した。") are told, with the item in failed; otherwise the result is empty.
ItemChanges ExportPicture(
    const ItemData& item, const QString& source, const QString& target, const ExportPictureOptions& options);

} // namespace itemops
