#include "browser/operations/exportpicture.h"

#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "store/exif/exifupdate.h"
#include "store/items/burninannotations.h"

#include <cmath>

namespace {

bool IsExifJpegFormat(short format)
{
    return format == 98 || format == 101;
}

bool IsJpegExtension(const QString& ext)
{
    return ext.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0
        || ext.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0;
}

// The longer side of the picture made as large as asked, when it differs.
void ScaleToLongSide(CLeadEx& image, int longSide)
{
    if (longSide <= 0)
        return;
    const double w = image.PictureWidth(), h = image.PictureHeight();
    const double longer = std::max(w, h);
    if (longer <= 0 || int(longer) == longSide)
        return;
    const double scale = longSide / longer;
    (void)image.ResizePicture(float(std::max(1.0, std::round(w * scale))),
        float(std::max(1.0, std::round(h * scale))),
        IMG_RESIZE_RESAMPLE); // a picture that cannot be scaled goes at its own size
}

} // namespace

namespace itemops {

ItemChanges ExportPicture(
    const ItemData& item, const QString& source, const QString& target, const ExportPictureOptions& options)
{
    ItemChanges out;
    CLeadEx image;
    if (image.LoadImageGuarded(source, 0, 1, 1, 1) != 0) {
        out.failed.append(item.ItemNo);
        out.messages.push_back(
            {QStringLiteral("エラーが発生しました。\nファイル「%1」は壊れています。").arg(source), QString(),
                MB_OK});
        return out;
    }
    short format = short(options.format), bits = short(options.depth == 0 ? 8 : options.depth),
          factor = short(options.quality);
    if (options.format == 0) {
        // The file's own format and depth, drawn into.
        format = image.LoadedFormat();
        bits = image.LoadedBits();
        factor = 2;
    }
    if (options.annotations)
        BurnInAnnotations(&image, item.ItemNo);
    if (options.format == 0 && IsExifJpegFormat(format) && IsJpegExtension(item.Ext))
        CopyImageComments(&image, source);
    ScaleToLongSide(image, options.longSide);
    if (image.SaveImageFixTiff(target, format, bits, factor, 0) != 0) {
        // The user learns that this item did not go, and where it was to go.
        out.failed.append(item.ItemNo);
        out.messages.push_back(
            {QStringLiteral("ファイル「%1」を保存できませんでした。").arg(target), kExportCaption, MB_OK});
    }
    return out;
}

} // namespace itemops
