#pragma once
// The item browser's property dialog ("プロパティ") as the album store uses it.
// The browser registers its dialog at start-up; until then (and in tests that
// install nothing else) a substitute serves that shows nothing and answers
// IDCANCEL.
//
// The dialog checks the date and time itself before it accepts OK: day, month
// and year must form a date with a year from 100 to 9999, hour, minute and
// second a time; otherwise it says so and stays open.
#include "platform/seams/seams.h"

#include <QImage>
#include <QString>
#include <array>

struct PropertyDialogData {
    QString ImageSize; // "幅 %d ピクセル x 高さ %d ピクセル", "不明" or empty
    QString ImageFormat; // the file format's description, "不明" or empty
    QString ColorDepth; // the colour depth's description, "不明" or empty
    QString Creator; // in and out; at most 50 bytes (CP932)
    QString Comment; // in and out; at most 250 bytes (CP932)
    QString ExifText;
    QString FileName;
    QString XResolution; // dots per inch, or empty
    QString YResolution;
    // In and out, decimal texts: day and month at most 2 characters, year 4,
    // hour, minute and second 2.
    QString Day;
    QString Month;
    QString Year;
    QString Hour;
    QString Minute;
    QString Second;
    std::array<int, 6> Favorites{}; // 1 shows the mark "お気に入り１" ... "お気に入り６"
    qint32 ItemNo = 0;
    QImage Thumbnail; // null: no thumbnail shown
};

class IPropertyDialog
{
public:
    static constexpr const char* kSeamName = "IPropertyDialog";
    static IPropertyDialog& Substitute();
    virtual ~IPropertyDialog() = default;
    // Runs the dialog modally: IDOK when the user confirmed values the dialog
    // accepted (creator, comment and the six date fields then hold them),
    // IDCANCEL otherwise.
    virtual int DoModal(PropertyDialogData& data) = 0;
};

// The registered dialog, or the substitute.
inline IPropertyDialog& PropertyDialog()
{
    return Seam<IPropertyDialog>();
}
