/*
 * Moves the main frame's settings between a MainFrameSettings block and the profile. Each larger
 * group has one field list, a template walked by Reader to load and by Writer to save, so both
 * directions use the same keys. Values that need a fallback, a range check or a derived partner
 * are handled in the Load and Save functions around those lists. Some state lives outside the
 * block: the last search album in the desktop manager and the debug switch in its own module. The
 * two Capture functions fill the block from the live window and desktop manager before a save.
 */
#include "shell/settings/framesettings.h"

#include "platform/imaging/colorref.h"
#include "platform/settings/profile.h"
#include "store/desktop/desktopmanager.h"
#include "store/items/debugcommands.h"
#include "store/system/systeminfo.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace {

const QString kSection = QStringLiteral("Browser");

// Reading and writing walk the same field lists: a field is named after its
// profile value, and its default is the same field of a fresh block.
struct Reader {
    // The type of the field picks the overload, so a list entry needs no word on whether its field
    // is 16 or 32 bits wide. The profile value named name wins over def.
    void integer(const QString& name, int& field, int def) { field = GetProfileInt(kSection, name, def); }
    void integer(const QString& name, std::int16_t& field, std::int16_t def)
    {
        // The 16-bit fields keep the low half of the stored number, as a
        // narrowing store would.
        field = std::int16_t(GetProfileInt(kSection, name, def));
    }
    void text(const QString& name, QString& field, const QString& def)
    {
        field = GetProfileString(kSection, name, def);
    }
};

// Has the shape of Reader so that the same lists accept it; the defaults are passed but ignored.
// One integer method is enough, since 16-bit fields widen to int without loss.
struct Writer {
    void integer(const QString& name, int value, int) { WriteProfileInt(kSection, name, value); }
    void text(const QString& name, const QString& value, const QString&)
    {
        WriteProfileString(kSection, name, value);
    }
};

// These macros expect s, d and v in the scope where they are used. The member's name itself
// becomes the profile key, so renaming a member of the block also renames its key, and values
// stored under the old key are no longer found.
#define ORR_INT(F) v.integer(QStringLiteral(#F), s.F, d.F)
#define ORR_TEXT(F) v.text(QStringLiteral(#F), s.F, d.F)
// Keys count from 1 while arrays count from 0: index 0 of KankyoTagName is stored as
// "KankyoTagName1".
#define ORR_INDEXED(F, I) QStringLiteral(#F "%1").arg((I) + 1)

// The preferences besides the three colour sentinels, the thumbnail documents
// and the debug switch, which have treatments of their own.
template <class S, class V> void kankyoFields(S& s, const MainFrameSettings& d, V& v)
{
    // S is a template parameter because the block is const when saving and writable when loading;
    // V is Reader or Writer accordingly.
    ORR_INT(KankyoColorBackColor);
    ORR_INT(KankyoColorGradient1);
    ORR_INT(KankyoColorGradient2);
    for (size_t i = 0; i < s.KankyoImageAutoCmp.size(); ++i)
        v.integer(ORR_INDEXED(KankyoImageAutoCmp, i), s.KankyoImageAutoCmp[i], d.KankyoImageAutoCmp[i]);
    ORR_INT(KankyoImageJpegComp);
    ORR_TEXT(KankyoScanNameBase);
    ORR_INT(KankyoScanNameDate);
    ORR_INT(KankyoScanNameTime);
    ORR_INT(KankyoScanSpin);
    ORR_INT(KankyoScanSpinR);
    ORR_INT(KankyoShowExtMode);
    ORR_INT(KankyoShowDateTimeMode);
    ORR_INT(KankyoShowFolderMax2000);
    ORR_INT(KankyoShowFontSize);
    ORR_INT(KankyoShowExpand);
    ORR_INT(KankyoShowMovieSize);
    ORR_INT(KankyoShowSImageSizeLimit);
    ORR_INT(KankyoShowEffect);
    ORR_INT(KankyoShowAutoReg);
    ORR_INT(KankyoViewerConfirm);
    ORR_INT(KankyoEditOriginal);
    // Name i of the table belongs to position i of the array. The table sets the number of rounds,
    // so the array must be at least as long, and reordering only one of the two would give stored
    // values to the wrong entries.
    for (size_t i = 0; i < kExifSettingNames.size(); ++i)
        v.integer(
            QString::fromLatin1(kExifSettingNames[i]), s.KankyoExifPositions[i], d.KankyoExifPositions[i]);
    ORR_INT(KankyoImportDate);
    ORR_INT(KankyoImportCamwardenMode);
    for (size_t i = 0; i < s.KankyoImportDateFormat.size(); ++i)
        v.text(
            ORR_INDEXED(KankyoImportDateFormat, i), s.KankyoImportDateFormat[i], d.KankyoImportDateFormat[i]);
    for (size_t i = 0; i < s.KankyoTagName.size(); ++i)
        v.text(ORR_INDEXED(KankyoTagName, i), s.KankyoTagName[i], d.KankyoTagName[i]);
}

// The miscellaneous group without the search-folder flag, the last search album
// and the search order derived from the search kind.
template <class S, class V> void miscFields(S& s, const MainFrameSettings& d, V& v)
{
    // SearchProcType is the search kind from which LoadMiscSettings derives the sort order, so
    // that derivation has to come after this walk.
    ORR_INT(LastSort);
    ORR_INT(SearchProcType);
    ORR_INT(SelectSearchTag);
    ORR_INT(TagSearch);
    ORR_INT(SlideShowInterval);
    ORR_INT(SlideShowRepeat);
    ORR_INT(SlideShowTour);
    ORR_INT(SlideShowSkipMovie);
    ORR_INT(SlideShowMoviePlay);
    ORR_INT(SlideShowWaitMoviePlay);
    ORR_INT(SlideShowMovieSize);
    ORR_INT(SlideShowPlayBGM);
    ORR_TEXT(SlideShowBGMName);
    ORR_INT(SlideShowEffectStyle);
    ORR_INT(SlideShowEffectDelay);
    ORR_INT(SlideShowEffectGrain);
    ORR_INT(SlideShowEffectMaxPass);
    ORR_INT(KeitaiCarrierNo);
    ORR_TEXT(KeitaiModelName);
    ORR_INT(KeitaiSizeW);
    ORR_INT(KeitaiSizeH);
    ORR_INT(MakeIconSizeW);
    ORR_INT(MakeIconSizeH);
    ORR_INT(RenameAllPlace);
    ORR_INT(RenameAllStartNum);
    ORR_TEXT(RenameAllStr);
}

// Every print value; the defaults of the start year and month come from d.
template <class S, class V> void printFields(S& s, const MainFrameSettings& d, V& v)
{
    ORR_TEXT(PrintPrinterName);
    ORR_INT(PrintPaperSize);
    ORR_INT(PrintPaperBin);
    ORR_INT(PrintOrientation);
    ORR_INT(PrintTateIdx);
    ORR_INT(PrintYokoIdx);
    ORR_INT(PrintTateList);
    ORR_INT(PrintYokoList);
    ORR_INT(PrintBackColor);
    ORR_INT(PrintTextPos);
    ORR_INT(PrintPrnKind);
    ORR_INT(PrintMarginTop);
    ORR_INT(PrintMarginLeft);
    ORR_INT(PrintMarginBottom);
    ORR_INT(PrintMarginRight);
    ORR_INT(PrintMarginSpace);
    ORR_INT(PrintPicSizeTate);
    ORR_INT(PrintPicSizeYoko);
    ORR_INT(PrintPicSizeSet);
    ORR_INT(PrintHeader);
    ORR_INT(PrintFooter);
    ORR_INT(PrintHeaderPosition);
    ORR_TEXT(PrintHeaderText);
    ORR_INT(PrintFooterPosition);
    ORR_INT(PrintStartPage);
    ORR_INT(PrintHFontSize);
    ORR_INT(PrintHFontWeight);
    ORR_INT(PrintHFontItalic);
    ORR_INT(PrintHFontUnderline);
    ORR_INT(PrintHFontStrikethru);
    ORR_INT(PrintHFontCharset);
    ORR_TEXT(PrintHFontName);
    ORR_INT(PrintHFontColor);
    ORR_INT(PrintFFontSize);
    ORR_INT(PrintFFontWeight);
    ORR_INT(PrintFFontItalic);
    ORR_INT(PrintFFontUnderline);
    ORR_INT(PrintFFontStrikethru);
    ORR_INT(PrintFFontCharset);
    ORR_TEXT(PrintFFontName);
    ORR_INT(PrintFFontColor);
    ORR_INT(PrintFrame);
    ORR_INT(PrintDate);
    ORR_INT(PrintAutoDirection);
    ORR_INT(PrintFontSize);
    ORR_INT(PrintFontWeight);
    ORR_INT(PrintFontItalic);
    ORR_INT(PrintFontUnderline);
    ORR_INT(PrintFontStrikethru);
    ORR_INT(PrintFontCharset);
    ORR_TEXT(PrintFontName);
    ORR_INT(PrintFontColor);
    ORR_INT(PrintAnn);
    ORR_INT(PrintCalBC);
    ORR_INT(PrintCalStyle);
    ORR_INT(PrintCalBCFlg);
    ORR_INT(PrintCalBCSel);
    ORR_INT(PrintCalFontSize);
    ORR_TEXT(PrintCalFontName);
    ORR_INT(PrintCalWD);
    ORR_INT(PrintCalSatur);
    ORR_INT(PrintCalSun);
    ORR_INT(PrintStartYear);
    ORR_INT(PrintStartMonth);
}

// No value here needs a range check or a replacement, so loading and saving are plain walks of
// this list.
template <class S, class V> void drawToolFields(S& s, const MainFrameSettings& d, V& v)
{
    ORR_INT(IEFreehandOutColor);
    ORR_INT(IEFreehandOutThick);
    ORR_INT(IELineOutColor);
    ORR_INT(IELineOutThick);
    ORR_INT(IELineOutStyle);
    ORR_INT(IEEllipseOutColor);
    ORR_INT(IEEllipseOutThick);
    ORR_INT(IEEllipseOutStyle);
    ORR_INT(IEEllipseInColor);
    ORR_INT(IEEllipseInStyle);
    ORR_INT(IERectangleOutColor);
    ORR_INT(IERectangleOutThick);
    ORR_INT(IERectangleOutStyle);
    ORR_INT(IERectangleInColor);
    ORR_INT(IERectangleInStyle);
    ORR_INT(IEMosaicTile);
    ORR_INT(IETextboxFontSize);
    ORR_INT(IETextboxFontColor);
    ORR_INT(IETextboxBackColor);
    ORR_INT(IETextboxFontWeight);
    ORR_INT(IETextboxFontItalic);
    ORR_INT(IETextboxFontUnderline);
    ORR_INT(IETextboxFontStrikethru);
    ORR_INT(IETextboxFontCharset);
    ORR_TEXT(IETextboxFontName);
    ORR_INT(IEHiliteColor);
    ORR_INT(IERedactColor);
    ORR_INT(IEPointerThick);
    ORR_INT(IEPointerColor);
    ORR_INT(IEUrlFontSize);
    ORR_INT(IEUrlFontColor);
    ORR_INT(IEUrlFontWeight);
    ORR_INT(IEUrlFontItalic);
    ORR_INT(IEUrlFontUnderline);
    ORR_INT(IEUrlFontStrikethru);
    ORR_INT(IEUrlFontCharset);
    ORR_TEXT(IEUrlFontName);
}

// Kept apart from miscFields so that SaveSearchCriteria can write the search dialog's values
// without touching the other groups.
template <class S, class V> void searchCriteriaFields(S& s, const MainFrameSettings& d, V& v)
{
    ORR_TEXT(SearchString);
    ORR_INT(SearchTitle);
    ORR_INT(SearchComment);
    ORR_INT(SearchRange);
    ORR_INT(SearchDateRange);
    ORR_INT(SearchDateInai);
    ORR_INT(SearchDateStartY);
    ORR_INT(SearchDateStartM);
    ORR_INT(SearchDateStartD);
    ORR_INT(SearchDateEndY);
    ORR_INT(SearchDateEndM);
    ORR_INT(SearchDateEndD);
}

#undef ORR_INT
#undef ORR_TEXT
#undef ORR_INDEXED

// One untouched block, built at the first call, supplies the initial member values as defaults. It
// must stay unmodified; LoadPrintSettings, whose defaults depend on the date, fills a block of its
// own instead.
const MainFrameSettings& defaults()
{
    static const MainFrameSettings d;
    return d;
}

// The palette belongs to the running application, so without an application object the answer is
// 0, which is black.
int systemWindowTextColor()
{
    return qGuiApp ? RefOfColor(QGuiApplication::palette().color(QPalette::WindowText)) : 0;
}

// A stored -1 stands for the colour given; anything else is kept, black included.
int colourOrSentinel(const QString& name, int replacement)
{
    // The -1 is also the default of the read, so a missing value and a stored -1 both give the
    // replacement. A stored 0 comes back as 0.
    const int v = GetProfileInt(kSection, name, -1);
    return v == -1 ? replacement : v;
}

// The old NT versions (and an unknown one) could not print documents to the
// virtual printer, so they make no document thumbnails.
bool documentThumbnailsAvailable()
{
    // Both loading and saving ask this, so on the versions ruled out the thumbnail list is empty
    // in the block and in the profile alike.
    const int code = GetWindowsVersionCode();
    return code != 7 && code != 8 && code != -1;
}

// Changes only A to Z: "JPG" becomes "jpg", while an accented capital stays as it is, which
// QString::toLower would change.
QString asciiLower(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return out;
}

} // namespace

// The list walk fills the plain fields first; the values after it need more than a stored number
// or a fixed default.
void LoadKankyoSettings(MainFrameSettings& s)
{
    Reader r;
    kankyoFields(s, defaults(), r);
    s.KankyoColorItemColor = colourOrSentinel(QStringLiteral("KankyoColorItemColor"), 0xD6D6D6);
    s.KankyoColorPreBackColor = colourOrSentinel(QStringLiteral("KankyoColorPreBackColor"), 0x808080);
    // The default is asked of the palette at load time, so without a stored colour the title
    // follows the current desktop theme.
    s.KankyoColorTitleColor
        = colourOrSentinel(QStringLiteral("KankyoColorTitleColor"), systemWindowTextColor());
    // A limit outside 10 to 2000 becomes 2000 rather than the nearest bound: 5 gives 2000, not 10,
    // while 10 itself is kept.
    if (s.KankyoShowFolderMax2000 < 10 || s.KankyoShowFolderMax2000 > 2000)
        s.KankyoShowFolderMax2000 = 2000;
    // The stored list is not read: every start begins from the built-in one.
    s.KankyoThumbExt = documentThumbnailsAvailable() ? asciiLower(BuiltInThumbExtensions()) : QString();
    // The switch is no member of the block; it goes to the debug module, and SaveKankyoSettings
    // asks that module for it again.
    SetDebugCommandsEnabled(GetProfileInt(kSection, QStringLiteral("DEBDEDEBDA"), 0) != 0);
}

// A function of its own, so that this one flag can be read again without reloading the whole
// group.
void LoadSearchFolderExtFlag(MainFrameSettings& s)
{
    s.SearchFolderExtFlag = GetProfileInt(kSection, QStringLiteral("SearchFolderExtFlag"), 0);
}

void LoadMiscSettings(MainFrameSettings& s)
{
    LoadSearchFolderExtFlag(s);
    Reader r;
    miscFields(s, defaults(), r);
    // Type and number together name the album, so they are read and handed over as a pair; both
    // fall back to 0.
    g_DesktopManager.SetSearchDesktop(GetProfileInt(kSection, QStringLiteral("LastSearchDesktopType"), 0),
        GetProfileInt(kSection, QStringLiteral("LastSearchDesktopNum"), 0));
    // The sort order is not stored but follows from the search kind just read: kind 3 gives 11,
    // every other kind gives 10.
    s.m_nSearchSort = s.SearchProcType == 3 ? 11 : 10;
    // The four effect parameters have no profile values; each load puts them back to 0, 0, 0 and
    // 255, whatever the block held before.
    s.SlideShowEffectParam1 = 0;
    s.SlideShowEffectParam2 = 0;
    s.SlideShowEffectParam3 = 0;
    s.SlideShowEffectParam4 = 255;
}

// The defaults for start year and month move with the calendar, so they cannot come from the
// shared block of defaults(). A fresh block gets them computed from today, and the profile's own
// values still win over them.
void LoadPrintSettings(MainFrameSettings& s, const QDate& today)
{
    MainFrameSettings d;
    d.PrintStartYear = DefaultPrintStartYear(today);
    d.PrintStartMonth = DefaultPrintStartMonth(today);
    Reader r;
    printFields(s, d, r);
}

void LoadDrawToolSettings(MainFrameSettings& s)
{
    Reader r;
    drawToolFields(s, defaults(), r);
}

void LoadExportSettings(MainFrameSettings& s)
{
    s.ExportComp = GetProfileInt(kSection, QStringLiteral("ExportComp"), defaults().ExportComp);
}

// These keys are spelled out here and again in SaveWindowPlacement. The two lists must agree, or a
// placement is saved under one name and looked for under another.
void LoadWindowPlacement(MainFrameSettings& s)
{
    Reader r;
    const MainFrameSettings& d = defaults();
    r.integer(QStringLiteral("MainFrameLeft"), s.MainFrameLeft, d.MainFrameLeft);
    r.integer(QStringLiteral("MainFrameTop"), s.MainFrameTop, d.MainFrameTop);
    r.integer(QStringLiteral("MainFrameWidth"), s.MainFrameWidth, d.MainFrameWidth);
    r.integer(QStringLiteral("MainFrameHeight"), s.MainFrameHeight, d.MainFrameHeight);
    r.integer(QStringLiteral("MainFrameMaximized"), s.MainFrameMaximized, d.MainFrameMaximized);
}

// Type and ID are kept as text, in the form CaptureCurrentAlbum gives them, so they are read as
// strings and not as numbers.
void LoadCurrentAlbum(MainFrameSettings& s)
{
    Reader r;
    const MainFrameSettings& d = defaults();
    r.text(QStringLiteral("CurrentDesktopType"), s.CurrentDesktopType, d.CurrentDesktopType);
    r.text(QStringLiteral("CurrentDesktopPath"), s.CurrentDesktopPath, d.CurrentDesktopPath);
    r.text(QStringLiteral("CurrentDesktopID"), s.CurrentDesktopID, d.CurrentDesktopID);
}

void LoadFrameSettings(MainFrameSettings& s, const QDate& today)
{
    LoadKankyoSettings(s);
    LoadMiscSettings(s);
    LoadPrintSettings(s, today);
    LoadDrawToolSettings(s);
    LoadExportSettings(s);
    LoadWindowPlacement(s);
    LoadCurrentAlbum(s);
}

void SaveKankyoSettings(const MainFrameSettings& s)
{
    // The batch gathers the many values below into one write of the profile file. It has to exist
    // before the first value is written.
    ProfileWriteBatch batch;
    Writer w;
    kankyoFields(s, defaults(), w);
    // The three colours stand outside the shared list because loading treats -1 specially; saving
    // writes them just as the block holds them.
    WriteProfileInt(kSection, QStringLiteral("KankyoColorItemColor"), s.KankyoColorItemColor);
    WriteProfileInt(kSection, QStringLiteral("KankyoColorPreBackColor"), s.KankyoColorPreBackColor);
    WriteProfileInt(kSection, QStringLiteral("KankyoColorTitleColor"), s.KankyoColorTitleColor);
    // Goes through the same lower-casing and version test as the load, so a list changed in the
    // meantime is stored in the same form.
    WriteProfileString(kSection, QStringLiteral("KankyoThumbExt"),
        documentThumbnailsAvailable() ? asciiLower(s.KankyoThumbExt) : QString());
    WriteProfileInt(kSection, QStringLiteral("DEBDEDEBDA"), IsDebugCommandsEnabled() ? 1 : 0);
}

void SaveSearchFolderExtFlag(const MainFrameSettings& s)
{
    WriteProfileInt(kSection, QStringLiteral("SearchFolderExtFlag"), s.SearchFolderExtFlag);
}

void SaveMiscSettings(const MainFrameSettings& s)
{
    ProfileWriteBatch batch;
    SaveSearchFolderExtFlag(s);
    int kind = 0;
    int number = 0;
    // The desktop manager holds the last search album, not the block, so the pair is fetched from
    // it at the moment of saving.
    g_DesktopManager.GetSearchDesktop(&kind, &number);
    WriteProfileInt(kSection, QStringLiteral("LastSearchDesktopType"), kind);
    WriteProfileInt(kSection, QStringLiteral("LastSearchDesktopNum"), number);
    Writer w;
    miscFields(s, defaults(), w);
}

void SavePrintSettings(const MainFrameSettings& s)
{
    ProfileWriteBatch batch;
    Writer w;
    // The shared defaults will do here, although their start year and month are not today's,
    // because Writer ignores defaults.
    printFields(s, defaults(), w);
}

void SaveDrawToolSettings(const MainFrameSettings& s)
{
    ProfileWriteBatch batch;
    Writer w;
    drawToolFields(s, defaults(), w);
}

void SaveExportSettings(const MainFrameSettings& s)
{
    WriteProfileInt(kSection, QStringLiteral("ExportComp"), s.ExportComp);
}

void SaveSearchCriteria(const MainFrameSettings& s)
{
    ProfileWriteBatch batch;
    Writer w;
    searchCriteriaFields(s, defaults(), w);
}

// Writes what the block holds and does not look at the window; CaptureWindowPlacement has to run
// first for the values to be current.
void SaveWindowPlacement(const MainFrameSettings& s)
{
    ProfileWriteBatch batch;
    WriteProfileInt(kSection, QStringLiteral("MainFrameLeft"), s.MainFrameLeft);
    WriteProfileInt(kSection, QStringLiteral("MainFrameTop"), s.MainFrameTop);
    WriteProfileInt(kSection, QStringLiteral("MainFrameWidth"), s.MainFrameWidth);
    WriteProfileInt(kSection, QStringLiteral("MainFrameHeight"), s.MainFrameHeight);
    WriteProfileInt(kSection, QStringLiteral("MainFrameMaximized"), s.MainFrameMaximized);
}

void SaveCurrentAlbum(const MainFrameSettings& s)
{
    ProfileWriteBatch batch;
    WriteProfileString(kSection, QStringLiteral("CurrentDesktopType"), s.CurrentDesktopType);
    WriteProfileString(kSection, QStringLiteral("CurrentDesktopPath"), s.CurrentDesktopPath);
    WriteProfileString(kSection, QStringLiteral("CurrentDesktopID"), s.CurrentDesktopID);
}

bool SaveFrameSettings(const MainFrameSettings& s)
{
    // Most of the savers below open a batch of their own. This outer one must be created before
    // them and be committed after the last, so that all groups share a single write.
    ProfileWriteBatch batch;
    SaveWindowPlacement(s);
    SaveSearchCriteria(s);
    SaveKankyoSettings(s);
    SaveMiscSettings(s);
    SavePrintSettings(s);
    SaveDrawToolSettings(s);
    SaveExportSettings(s);
    SaveCurrentAlbum(s);
    // The result of this commit is the function's only report of whether the settings were
    // written; the savers return nothing.
    return batch.commit();
}

void CaptureWindowPlacement(const QWidget& frame, MainFrameSettings& s)
{
    // For a maximized window the normal geometry is the rectangle it returns to, so the
    // full-screen size is not stored as its ordinary size. Where Qt has no valid normal geometry,
    // the present one is taken.
    const QRect r = frame.normalGeometry().isValid() ? frame.normalGeometry() : frame.geometry();
    s.MainFrameLeft = r.left();
    s.MainFrameTop = r.top();
    s.MainFrameWidth = r.width();
    s.MainFrameHeight = r.height();
    s.MainFrameMaximized = frame.isMaximized() ? 1 : 0;
}

// Reduces the current node to its album kind, checks that this album is still registered, and then
// stores either a path inside a medium with its serial or a full folder path.
void CaptureCurrentAlbum(CDesktopManager& desktops, MainFrameSettings& s)
{
    FolderData node;
    desktops.GetDesktopNode(&node);
    int type = 0;
    // A folder counts as its album, because desktop entries are looked up by album kind and
    // number. Every kind not named here leaves type at 0.
    switch (node.Kind) {
    case NK_LOCAL_ALBUM:
    case NK_LOCAL_FOLDER:
        type = NK_LOCAL_ALBUM;
        break;
    case NK_NETWORK_ALBUM:
    case NK_NETWORK_FOLDER:
        type = NK_NETWORK_ALBUM;
        break;
    case NK_REMOVABLE_ALBUM:
    case NK_REMOVABLE_FOLDER:
        type = NK_REMOVABLE_ALBUM;
        break;
    default:
        break;
    }
    // With type 0 the manager is not asked at all, and the null entry leads to the same cleared
    // values as an album that is no longer registered.
    const DesktopEntry* entry = type ? desktops.GetDesktopEntry(type, node.DesktopNo) : nullptr;
    if (!entry) {
        s.CurrentDesktopType = QStringLiteral("0");
        s.CurrentDesktopPath.clear();
        s.CurrentDesktopID = QStringLiteral("0");
        return;
    }
    // Stored as the decimal text of the album kind, never of the folder kind, even when the
    // current node is a folder.
    s.CurrentDesktopType = QString::number(type);
    if (type == NK_REMOVABLE_ALBUM) {
        // A medium may be mounted anywhere next time: keep the place inside the
        // album and the medium's serial.
        s.CurrentDesktopPath = node.Path;
        s.CurrentDesktopID = QString::number(node.MediaID);
        return;
    }
    // The two other album kinds are remembered by the resolved path of the folder. If it cannot be
    // resolved, the type is still kept, with an empty path.
    QString path;
    if (desktops.GetFolderPath(node, &path, false) != FP_OK)
        path.clear();
    s.CurrentDesktopPath = path;
    // Only removable albums carry a serial; "0" stands for none.
    s.CurrentDesktopID = QStringLiteral("0");
}
