/*
 * Carries the preference values from the frame's settings into the pages of a modal sheet and back
 * again. MakePreferencesSheet copies settings into page members, RunPreferencesSheet shows the
 * sheet, and TakeBackPreferences copies the members back after OK while noting what the main view
 * must follow. Because the pages work on copies, Cancel needs no undo for them; the colours are
 * the exception and are saved and restored here. A new setting needs a line in both copying
 * functions, or it is either not shown or not kept.
 */
#include "shell/preferences/preferencessheet.h"

#include "shell/preferences/dlgkankyocolor.h"
#include "shell/preferences/dlgkankyodebug.h"
#include "shell/preferences/dlgkankyoexif.h"
#include "shell/preferences/dlgkankyoimage.h"
#include "shell/preferences/dlgkankyoimport.h"
#include "shell/preferences/dlgkankyopropsheet.h"
#include "shell/preferences/dlgkankyoscan.h"
#include "shell/preferences/dlgkankyoshow.h"
#include "shell/preferences/dlgkankyotag.h"
#include "shell/preferences/dlgkankyothumb.h"
#include "shell/preferences/dlgkankyoviewer.h"
#include "shell/preferences/kankyorules.h"
#include "store/items/debugcommands.h"
#include "store/system/mbstring.h"
#include "store/system/systeminfo.h"

namespace {

// The values are page indices and must follow the order of the AddPage calls in
// MakePreferencesSheet. The two optional pages come last, so leaving them out does not shift the
// others.
enum Page { kScan, kImage, kShow, kViewer, kColor, kExif, kImport, kTag, kThumb, kDebug };

// The cast is unchecked: an index paired with the wrong class would compile and then read the
// wrong members. A null page stays null, which the tests on the optional pages rely on.
template <class P> P* PageOf(CDlgKankyoPropSheet& sheet, Page page)
{
    return static_cast<P*>(sheet.GetPage(page));
}

} // namespace

std::unique_ptr<CDlgKankyoPropSheet> MakePreferencesSheet(const PreferencesRun& run)
{
    // A reference to the frame's own settings, writable even though the run is const.
    const MainFrameSettings& s = run.settings;
    auto sheetOwner = std::make_unique<CDlgKankyoPropSheet>(QStringLiteral("環境設定"), run.owner);
    CDlgKankyoPropSheet& sheet = *sheetOwner;

    auto* scan = new CDlgKankyoScan;
    scan->m_strNameBase = s.KankyoScanNameBase;
    scan->m_nNameDate = s.KankyoScanNameDate;
    scan->m_nNameTime = s.KankyoScanNameTime;
    scan->m_bSpin = s.KankyoScanSpin;
    scan->m_nSpinR = s.KankyoScanSpinR;

    auto* image = new CDlgKankyoImage;
    image->m_nAutoCmp = s.KankyoImageAutoCmp;
    image->m_nJpegComp = s.KankyoImageJpegComp;

    auto* show = new CDlgKankyoShow;
    show->m_nExtMode = s.KankyoShowExtMode;
    show->m_nDateTimeMode = s.KankyoShowDateTimeMode;
    show->m_nFontSize = s.KankyoShowFontSize;
    show->m_nFolderMax = s.KankyoShowFolderMax2000;
    show->m_bExpand = s.KankyoShowExpand;
    show->m_nMovieSize = s.KankyoShowMovieSize;
    show->m_bSImageSizeLimit = s.KankyoShowSImageSizeLimit;
    show->m_bEffect = s.KankyoShowEffect;
    show->m_bAutoReg = s.KankyoShowAutoReg;

    auto* viewer = new CDlgKankyoViewer;
    viewer->m_nConfirm = s.KankyoViewerConfirm;
    viewer->m_bEditOriginal = s.KankyoEditOriginal;

    // Unlike the other pages, this one is handed the live settings and the repaint callback, so it
    // can show a colour in the frame before OK. Its members still have to be filled like those of
    // the others.
    auto* color = new CDlgKankyoColor(run.settings, run.repaintSkin);
    color->m_crBack = s.KankyoColorBackColor;
    color->m_crItem = s.KankyoColorItemColor;
    color->m_crPreBack = s.KankyoColorPreBackColor;
    color->m_crTitle = s.KankyoColorTitleColor;
    color->m_crGradient1 = s.KankyoColorGradient1;
    color->m_crGradient2 = s.KankyoColorGradient2;

    auto* exif = new CDlgKankyoExif;
    // The page works with a list of the shown fields in display order, not with the 35 stored
    // positions; TakeBackPreferences converts it back.
    exif->m_order = ExifOrderFromPositions(s.KankyoExifPositions);

    auto* import = new CDlgKankyoImport;
    import->m_bDate = s.KankyoImportDate;
    import->m_strFormat = s.KankyoImportDateFormat;
    import->m_nCamwardenMode = s.KankyoImportCamwardenMode;

    auto* tag = new CDlgKankyoTag;
    tag->m_strNames = s.KankyoTagName;

    // The list type is spelled out because the pointers are of different classes and no common
    // type could be deduced from the braces. The order here fixes the indices in Page.
    for (CKankyoPage* page :
        std::initializer_list<CKankyoPage*>{scan, image, show, viewer, color, exif, import, tag})
        sheet.AddPage(page);
    if (run.hiddenPages) {
        auto* thumb = new CDlgKankyoThumb;
        // Lowered here and again on the way back, so the case in which a pattern was stored or
        // typed makes no difference.
        thumb->m_strExtensions = MakeLowerAscii(s.KankyoThumbExt);
        auto* debug = new CDlgKankyoDebug;
        // This value lives in a global and not in the settings, so it comes from there and goes
        // back through SetDebugCommandsEnabled.
        debug->m_bDebugCommands = g_bDebugCommands;
        sheet.AddPage(thumb);
        sheet.AddPage(debug);
    }
    return sheetOwner;
}

void TakeBackPreferences(CDlgKankyoPropSheet& sheet, MainFrameSettings& s, PreferenceChanges* changes)
{
    auto* scan = PageOf<CDlgKankyoScan>(sheet, kScan);
    auto* image = PageOf<CDlgKankyoImage>(sheet, kImage);
    auto* show = PageOf<CDlgKankyoShow>(sheet, kShow);
    auto* viewer = PageOf<CDlgKankyoViewer>(sheet, kViewer);
    auto* color = PageOf<CDlgKankyoColor>(sheet, kColor);
    auto* exif = PageOf<CDlgKankyoExif>(sheet, kExif);
    auto* import = PageOf<CDlgKankyoImport>(sheet, kImport);
    auto* tag = PageOf<CDlgKankyoTag>(sheet, kTag);
    // This page and the debug page exist only in a run with hiddenPages, so both pointers are
    // tested before use; the eight above are used untested.
    auto* thumb = PageOf<CDlgKankyoThumb>(sheet, kThumb);
    auto* debug = PageOf<CDlgKankyoDebug>(sheet, kDebug);

    PreferenceChanges c;
    s.KankyoImageAutoCmp = image->m_nAutoCmp;
    s.KankyoImageJpegComp = image->m_nJpegComp;
    // CheckScanTitle judges a trimmed copy, so the title is trimmed here as well before it is
    // kept.
    s.KankyoScanNameBase = TrimBlanks(scan->m_strNameBase);
    s.KankyoScanNameDate = scan->m_nNameDate;
    s.KankyoScanNameTime = scan->m_nNameTime;
    s.KankyoScanSpin = scan->m_bSpin;
    s.KankyoScanSpinR = scan->m_nSpinR;

    // The comparisons must come before the assignments below: once the settings hold the new
    // values, old and new can no longer be told apart.
    c.movieSizeChanged = s.KankyoShowMovieSize != show->m_nMovieSize;
    c.fontSizeChanged = s.KankyoShowFontSize != show->m_nFontSize;
    // A new font size, extension mode or date mode asks for a redisplay. A new movie size does
    // not; it is reported only by its own flag.
    c.redisplay = c.fontSizeChanged || s.KankyoShowExtMode != show->m_nExtMode
        || s.KankyoShowDateTimeMode != show->m_nDateTimeMode;
    s.KankyoShowExtMode = show->m_nExtMode;
    s.KankyoShowDateTimeMode = show->m_nDateTimeMode;
    s.KankyoShowFontSize = show->m_nFontSize;
    s.KankyoShowFolderMax2000 = show->m_nFolderMax;
    s.KankyoShowExpand = show->m_bExpand;
    s.KankyoShowMovieSize = show->m_nMovieSize;
    s.KankyoShowSImageSizeLimit = show->m_bSImageSizeLimit;
    s.KankyoShowEffect = show->m_bEffect;
    s.KankyoShowAutoReg = show->m_bAutoReg;
    // Filled in whether or not they changed, so the caller reads the flags to know if it has to
    // act.
    c.movieSize = s.KankyoShowMovieSize;
    c.fontSize = s.KankyoShowFontSize;

    s.KankyoViewerConfirm = viewer->m_nConfirm;
    s.KankyoEditOriginal = viewer->m_bEditOriginal;

    // Fields missing from the page's order become -1, and the shown ones are numbered from 0
    // without gaps, even if the old positions had some.
    s.KankyoExifPositions = ExifPositionsFromOrder(exif->m_order);

    s.KankyoImportDate = import->m_bDate;
    // The loop runs over the setting's own size, so the page must hold at least as many texts.
    for (size_t i = 0; i < s.KankyoImportDateFormat.size(); ++i)
        s.KankyoImportDateFormat[i] = TrimBlanks(import->m_strFormat[i]);
    s.KankyoImportCamwardenMode = import->m_nCamwardenMode;

    s.KankyoColorBackColor = color->m_crBack;
    s.KankyoColorItemColor = color->m_crItem;
    s.KankyoColorPreBackColor = color->m_crPreBack;
    s.KankyoColorTitleColor = color->m_crTitle;
    s.KankyoColorGradient1 = color->m_crGradient1;
    s.KankyoColorGradient2 = color->m_crGradient2;

    s.KankyoTagName = tag->m_strNames;

    // Without the page the stored list stays as it is; with it, the list is either replaced or
    // emptied, depending on the system.
    if (thumb) {
        const int version = GetWindowsVersionCode();
        // Systems that cannot print documents into thumbnails keep no list.
        s.KankyoThumbExt = version == 7 || version == 8 || version == -1
            ? QString()
            : MakeLowerAscii(thumb->m_strExtensions);
    }
    if (debug)
        SetDebugCommandsEnabled(debug->m_bDebugCommands);
    // Null is allowed for a caller that does not need to know what changed.
    if (changes)
        *changes = c;
}

bool RunPreferencesSheet(const PreferencesRun& run, PreferenceChanges* changes)
{
    // The six colours are copied before the sheet is built, since its colour page can write to
    // these same settings. The order in the array must match the restoring lines below.
    MainFrameSettings& s = run.settings;
    // The colours as they were, for Cancel.
    const int saved[6]{s.KankyoColorBackColor, s.KankyoColorItemColor, s.KankyoColorPreBackColor,
        s.KankyoColorTitleColor, s.KankyoColorGradient1, s.KankyoColorGradient2};
    std::unique_ptr<CDlgKankyoPropSheet> sheet = MakePreferencesSheet(run);
    // Any result but IDOK counts as Cancel. The other settings were not written by this function,
    // and `changes` is left untouched.
    if (sheet->DoModal() != IDOK) {
        s.KankyoColorBackColor = saved[0];
        s.KankyoColorItemColor = saved[1];
        s.KankyoColorPreBackColor = saved[2];
        s.KankyoColorTitleColor = saved[3];
        s.KankyoColorGradient1 = saved[4];
        s.KankyoColorGradient2 = saved[5];
        // The frame may still show a colour tried out in the sheet, so it is painted again once
        // all six are back. The callback may be empty.
        if (run.repaintSkin)
            run.repaintSkin();
        return false;
    }
    // Must run while the sheet still exists, because the values are read from its pages; the sheet
    // is destroyed on return.
    TakeBackPreferences(*sheet, s, changes);
    return true;
}
