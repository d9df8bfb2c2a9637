#pragma once
// Saved print layouts: comma-separated CP932 text files in the per-user folder
// "print" (layout only: the parts of one page with their page pattern) and its
// sub-folder "PictureLayout" (photos and layout: every part with its item, the
// album's database path and the page, text, header, footer and margin settings).
//
// A file is a key record, a value record, a part key record and one part record
// per part in drawing order. Positions are stored one millimetre less than on the
// page and moved by half the difference between the sheet and its printable
// area, so that a file read back on the same printer gives the same positions.
//
// Reading takes the whole file into a PrintLayoutFile and checks every value
// before anything is applied: a file refused halfway changes no setting.
#include "store/services/mainframesettings.h"

#include <QString>
#include <vector>

// The kind of a layout file, which is the folder it lies in.
enum LayoutFileKind : int { LFK_PHOTOS_AND_LAYOUT = 0, LFK_LAYOUT_ONLY = 1 };

struct LayoutPartRow {
    // Twips on the page.
    double left = 0, top = 0, width = 0, height = 0;
    int kind = 0; // 0 picture ("IMAGE"), 1 comment ("TEXT")
    qint32 itemNo = 0; // the item of a picture row (photos and layout)
};

struct PrintLayoutFile {
    int kind = LFK_LAYOUT_ONLY;
    int rows = 0, cols = 0;
    int pattern = 0; // 0 index ("INDEX"), 1 album ("LIST")
    int orientation = 0;
    int paperSize = 0;
    // Photos and layout: the album's database path, and the settings of the
    // value record's fields 7 to 49 (the other values of this record are unused).
    QString dbPath;
    MainFrameSettings settings;
    // The item numbers of the picture rows, in file order.
    std::vector<qint32> itemNos;
    std::vector<LayoutPartRow> parts;
};

// The messages of the layout files.
inline const QString kLayoutSaveFailed = QStringLiteral("保存処理を行うことができませんでした。");
inline const QString kLayoutWriteError = QStringLiteral("ファイルの書き込みでエラーが発生しました");
inline const QString kLayoutNothingToLoad = QStringLiteral("読込を行うことができるファイルがありません。");
inline const QString kLayoutOpenFailed = QStringLiteral("読込処理を行うことができませんでした。");
inline const QString kLayoutReadError = QStringLiteral("読込中にエラーが発生しました。");

// The folder "print" in the per-user data folder (no trailing "/").
QString LayoutBaseFolder();
// The number of settings a photos-and-layout file carries after its page values.
int LayoutFileSettingCount();
// Copies the settings a photos-and-layout file carries (fields 7 to 49) from the
// read layout into the settings.
void ApplyLayoutFileSettings(const PrintLayoutFile& layout, MainFrameSettings& settings);

// Writes the layout to the path; the old file stays whole unless the write
// succeeds. dx and dy are the physical-page offsets (half the difference between
// the sheet and the printable area, twips). Returns an empty text on success,
// else the message to show: kLayoutSaveFailed when the file cannot be opened,
// kLayoutWriteError when a field cannot be written (also a text that code page
// 932 cannot hold).
QString WritePrintLayoutFile(const QString& path, const PrintLayoutFile& layout, double dx, double dy);

// The largest length a layout file may give a part's size or position, in
// twips: 45 inches, more than any sheet a printer takes.
inline constexpr double kMaxLayoutTwips = 45 * 1440;

enum class LayoutReadStatus {
    Ok,
    // The file cannot be opened: kLayoutOpenFailed.
    OpenFailed,
    // Counting its records or going back to its start failed; the file class
    // has said so.
    AccessFailed,
    // A field cannot be read or converted, a word is unknown, a record has too
    // many fields, a field is missing or a value is outside its range:
    // kLayoutReadError.
    Invalid,
};

// Reads a layout file of the kind into *out (changed only on success).
LayoutReadStatus ReadPrintLayoutFile(
    const QString& path, int kind, double dx, double dy, PrintLayoutFile* out);
