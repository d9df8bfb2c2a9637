#pragma once
// The main frame's settings block: the run-time value of every setting the
// program keeps in the profile section "Browser", each field named after its
// profile value. The shell loads it once when the frame is created and saves it
// once at close; the lower layers read it through IMainFrame::Settings().
//
// The initial values are those a load gives when nothing is stored (after the
// load's treatments), so a default-constructed block is what a first start sees.
// Colours are 0x00BBGGRR integers.
#include <QDate>
#include <QString>
#include <array>
#include <climits>
#include <cstdint>

// The year offset the print dialog starts from: the clock's year, as years
// since 2004.
inline int DefaultPrintStartYear(const QDate& today)
{
    return today.year() > 2004 ? today.year() - 2004 : 0;
}

// The month the print dialog starts from (0 for January).
inline int DefaultPrintStartMonth(const QDate& today)
{
    return today.month() - 1;
}

// The documents whose thumbnails are made through the virtual printer.
inline QString BuiltInThumbExtensions()
{
    return QStringLiteral("*.doc|*.rtf|*.xls|*.xlb|*.pdf|");
}

// A window origin that was never stored: the frame is centred.
inline constexpr int kPlacementCentred = INT_MIN;

struct MainFrameSettings {
    // ---- preferences ----
    int KankyoColorBackColor = 0xFFFFFF;
    // The stored -1 means 0xD6D6D6.
    int KankyoColorItemColor = 0xD6D6D6;
    // The stored -1 means 0x808080.
    int KankyoColorPreBackColor = 0x808080;
    // The stored -1 means the system's window-text colour (black until the
    // load asks the palette).
    int KankyoColorTitleColor = 0x000000;
    // KankyoImageAutoCmp1 to 4: format conversion at registration for two-level,
    // greyscale, up-to-256-colour and 16-bit-or-more pictures.
    std::array<int, 4> KankyoImageAutoCmp{2, 1, 1, 1};
    int KankyoImageJpegComp = 2;
    QString KankyoScanNameBase;
    int KankyoScanNameDate = 1;
    int KankyoScanNameTime = 2;
    int KankyoScanSpin = 0;
    int KankyoScanSpinR = 0;
    // Item titles are shown with "." and the extension while non-zero.
    int KankyoShowExtMode = 0;
    int KankyoShowDateTimeMode = 0;
    // Per-folder item limit; the load turns anything outside 10 to 2000 into 2000.
    int KankyoShowFolderMax2000 = 2000;
    int KankyoShowFontSize = 100;
    int KankyoShowExpand = 1;
    int KankyoShowMovieSize = 1;
    int KankyoShowSImageSizeLimit = 1;
    int KankyoShowEffect = 1;
    int KankyoShowAutoReg = 1;
    int KankyoViewerConfirm = 0;
    int KankyoEditOriginal = 1;
    // Replaced by the built-in list at every load: an edited list lasts one run.
    QString KankyoThumbExt = BuiltInThumbExtensions();
    // Display positions of the 35 EXIF text fields (KankyoExif... in the order of
    // kExifSettingNames), -1 = hidden.
    std::array<int, 35> KankyoExifPositions{0, 1, 2, -1, 3, 4, -1, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int KankyoImportDate = 0;
    int KankyoImportCamwardenMode = 1;
    // KankyoImportDateFormat1 to 4: before the year, after the year, after the
    // month, after the day.
    std::array<QString, 4> KankyoImportDateFormat{
        QString(), QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日")};
    // KankyoTagName1 to 6: names of the favourite marks.
    std::array<QString, 6> KankyoTagName{QStringLiteral("お気に入り１"), QStringLiteral("お気に入り２"),
        QStringLiteral("お気に入り３"), QStringLiteral("お気に入り４"), QStringLiteral("お気に入り５"),
        QStringLiteral("お気に入り６")};
    // Gradient of the bars and hot / opened menu items.
    int KankyoColorGradient1 = 0xFFF7F7;
    int KankyoColorGradient2 = 0xBDA2A5;

    // ---- search state, favourites search, slideshow, makers, bulk rename ----
    int SearchFolderExtFlag = 0;
    int LastSort = 7;
    int SearchProcType = 0;
    // Search-result order, from SearchProcType at load: 11 after a shake and
    // defocus search, else 10.
    int m_nSearchSort = 11;
    int SelectSearchTag = 0;
    int TagSearch = 0;
    std::int16_t SlideShowInterval = 3;
    int SlideShowRepeat = 0;
    int SlideShowTour = 0;
    int SlideShowSkipMovie = 1;
    int SlideShowMoviePlay = 0;
    int SlideShowWaitMoviePlay = 0;
    int SlideShowMovieSize = 1;
    int SlideShowPlayBGM = 0;
    QString SlideShowBGMName;
    std::int16_t SlideShowEffectStyle = 2000;
    std::int16_t SlideShowEffectDelay = 10;
    std::int16_t SlideShowEffectGrain = 50;
    std::int16_t SlideShowEffectMaxPass = 1;
    // Further transition values the viewer hands its canvas with the four above;
    // never stored, set by every load.
    int SlideShowEffectParam1 = 0;
    int SlideShowEffectParam2 = 0;
    std::int16_t SlideShowEffectParam3 = 0;
    int SlideShowEffectParam4 = 255;
    int KeitaiCarrierNo = 0;
    QString KeitaiModelName;
    int KeitaiSizeW = 120;
    int KeitaiSizeH = 120;
    int MakeIconSizeW = 32;
    int MakeIconSizeH = 32;
    int RenameAllPlace = 3;
    int RenameAllStartNum = 1;
    QString RenameAllStr = QStringLiteral("Name");

    // ---- print ----
    QString PrintPrinterName;
    int PrintPaperSize = -1;
    int PrintPaperBin = -1;
    int PrintOrientation = 0;
    int PrintTateIdx = 4;
    int PrintYokoIdx = 6;
    int PrintTateList = 6;
    int PrintYokoList = 1;
    int PrintBackColor = 0xFFFFFF;
    int PrintTextPos = 0;
    int PrintPrnKind = 0;
    int PrintMarginTop = 1;
    int PrintMarginLeft = 1;
    int PrintMarginBottom = 1;
    int PrintMarginRight = 1;
    int PrintMarginSpace = 0;
    int PrintPicSizeTate = 0;
    int PrintPicSizeYoko = 0;
    int PrintPicSizeSet = 0;
    int PrintHeader = 0;
    int PrintFooter = 0;
    int PrintHeaderPosition = 0;
    QString PrintHeaderText;
    int PrintFooterPosition = 0;
    int PrintStartPage = 1;
    int PrintHFontSize = 12;
    int PrintHFontWeight = 400;
    int PrintHFontItalic = 0;
    int PrintHFontUnderline = 0;
    int PrintHFontStrikethru = 0;
    int PrintHFontCharset = 128;
    QString PrintHFontName = QStringLiteral("ＭＳ ゴシック");
    int PrintHFontColor = 0;
    int PrintFFontSize = 12;
    int PrintFFontWeight = 400;
    int PrintFFontItalic = 0;
    int PrintFFontUnderline = 0;
    int PrintFFontStrikethru = 0;
    int PrintFFontCharset = 128;
    QString PrintFFontName = QStringLiteral("ＭＳ ゴシック");
    int PrintFFontColor = 0;
    int PrintFrame = 0;
    int PrintDate = 0;
    int PrintAutoDirection = 1;
    int PrintFontSize = 12;
    int PrintFontWeight = 400;
    int PrintFontItalic = 0;
    int PrintFontUnderline = 0;
    int PrintFontStrikethru = 0;
    int PrintFontCharset = 128;
    QString PrintFontName = QStringLiteral("ＭＳ ゴシック");
    int PrintFontColor = 0;
    int PrintAnn = 0;
    int PrintCalBC = 0xFFFFFF;
    int PrintCalStyle = 0;
    int PrintCalBCFlg = 0;
    int PrintCalBCSel = 0;
    int PrintCalFontSize = 0;
    QString PrintCalFontName = QStringLiteral("ＭＳ ゴシック");
    int PrintCalWD = 0;
    int PrintCalSatur = 0xFF0000;
    int PrintCalSun = 0x0000FF;
    int PrintStartYear = DefaultPrintStartYear(QDate::currentDate());
    int PrintStartMonth = DefaultPrintStartMonth(QDate::currentDate());

    // ---- drawing tools of the image editor ----
    int IEFreehandOutColor = 0;
    int IEFreehandOutThick = 0;
    int IELineOutColor = 0;
    int IELineOutThick = 0;
    int IELineOutStyle = 0;
    int IEEllipseOutColor = 0;
    int IEEllipseOutThick = 0;
    int IEEllipseOutStyle = 0;
    int IEEllipseInColor = 0;
    int IEEllipseInStyle = 0;
    int IERectangleOutColor = 0;
    int IERectangleOutThick = 0;
    int IERectangleOutStyle = 0;
    int IERectangleInColor = 0;
    int IERectangleInStyle = 0;
    int IEMosaicTile = 10;
    int IETextboxFontSize = 160;
    int IETextboxFontColor = 0;
    int IETextboxBackColor = 0xC0C0C0;
    int IETextboxFontWeight = 400;
    int IETextboxFontItalic = 0;
    int IETextboxFontUnderline = 0;
    int IETextboxFontStrikethru = 0;
    int IETextboxFontCharset = 128;
    QString IETextboxFontName = QStringLiteral("ＭＳ 明朝");
    int IEHiliteColor = 0x00FFFF;
    int IERedactColor = 0;
    int IEPointerThick = 3;
    int IEPointerColor = 0;
    int IEUrlFontSize = 160;
    int IEUrlFontColor = 0xFF0000;
    int IEUrlFontWeight = 400;
    int IEUrlFontItalic = 0;
    int IEUrlFontUnderline = 1;
    int IEUrlFontStrikethru = 0;
    int IEUrlFontCharset = 128;
    QString IEUrlFontName = QStringLiteral("ＭＳ 明朝");

    // ---- export ----
    int ExportComp = 13;

    // ---- window placement (normal-position rectangle; 0 size = not stored) ----
    // kPlacementCentred: the frame centres itself on the screen.
    int MainFrameLeft = kPlacementCentred;
    int MainFrameTop = kPlacementCentred;
    int MainFrameWidth = 0;
    int MainFrameHeight = 0;
    int MainFrameMaximized = 0;

    // ---- current album at the last close ----
    // 274 local, 290 network, 322 removable; "0" none.
    QString CurrentDesktopType = QStringLiteral("0");
    QString CurrentDesktopPath;
    // The removable medium's volume serial, unsigned decimal; "0" otherwise.
    QString CurrentDesktopID = QStringLiteral("0");

    // ---- text-search criteria (saved at close, not read back) ----
    QString SearchString;
    int SearchTitle = 0;
    int SearchComment = 0;
    int SearchRange = 0;
    int SearchDateRange = 0;
    int SearchDateInai = 0;
    int SearchDateStartY = 0;
    int SearchDateStartM = 0;
    int SearchDateStartD = 0;
    int SearchDateEndY = 0;
    int SearchDateEndM = 0;
    int SearchDateEndD = 0;

    // ---- run-time state the lower layers share through the frame (not stored) ----
    int m_bMediaPromptCancelled = 0;
    int m_bCalendarView = 0;
    // The card root the automatic import works on while it runs.
    QString m_strAutoImportDrive;
    // Set while the video correction dialog is open: its movie player shows
    // the picture alone, without its status strip and controls.
    int m_bMovieCorrecting = 0;

    bool operator==(const MainFrameSettings&) const = default;

    // The per-folder item limit as it counts: a value below 10 or above 2000
    // counts as 2000 (a block filled by hand may hold one).
    int FolderItemLimit() const
    {
        return KankyoShowFolderMax2000 < 10 || KankyoShowFolderMax2000 > 2000 ? 2000
                                                                              : KankyoShowFolderMax2000;
    }
};

// The profile value names of KankyoExifPositions, in order.
inline constexpr std::array<const char*, 35> kExifSettingNames{"KankyoExifDCFFileName", "KankyoExifFileSize",
    "KankyoExifImageSize", "KankyoExifImageDescription", "KankyoExifCameraMake", "KankyoExifCameraModel",
    "KankyoExifSoftWare", "KankyoExifDateTimeOriginal", "KankyoExifDateTimeDigitized", "KankyoExifDateTime",
    "KankyoExifCopyRight", "KankyoExifExposurTime", "KankyoExifShutterSpeedValue", "KankyoExifApertureValue",
    "KankyoExifBrightnessValue", "KankyoExifExposurbiasValue", "KankyoExifFNumber",
    "KankyoExifMaxApetureValue", "KankyoExifSubJectDistance", "KankyoExifExposureProgram",
    "KankyoExifIsoSpeedRatings", "KankyoExifExifVersion", "KankyoExifMeteringMode", "KankyoExifLightSource",
    "KankyoExifFlash", "KankyoExifFocallength", "KankyoExifUserComment", "KankyoExifFlashPixVersion",
    "KankyoExifColorSpace", "KankyoExifRelatedSoundFile", "KankyoExifFocalplanereSolusion",
    "KankyoExifExposureIndex", "KankyoExifSensingMethod", "KankyoExifFileSource", "KankyoExifSceneType"};
