/*
 * Checks how the main frame's settings block travels to and from the Browser section of the
 * profile: defaults, corrections at load, and what a save writes. Most tests store values or fill
 * a MainFrameSettings, call the load and save functions, and then read the profile file through
 * readers of their own, so that a value is not judged by the code that wrote it. The section, the
 * debug switch and the desktop manager are shared by the whole process, so the fixture clears or
 * restores them around each test. The last test uses a different fixture, because it needs an
 * album that is open.
 */
#include "platform/settings/profile.h"
#include "shell/settings/framesettings.h"
#include "store/desktop/desktopmanager.h"
#include "store/items/debugcommands.h"
#include "support/currentalbumtest.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSettings>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QString kBrowser = QStringLiteral("Browser");

// The stored value (through the file's cache, which holds no unwritten change
// once a save has ended).
QVariant storedValue(const QString& name)
{
    // A separate object on the same file, without the defaults of the profile functions: a name
    // that was never written gives an invalid value.
    QSettings raw(Profile().fileName(), QSettings::IniFormat);
    return raw.value(kBrowser + u'/' + name);
}

// The file's bytes on disk.
QByteArray fileText()
{
    // QSettings objects on one file share a cache within the process, so only the bytes themselves
    // show whether a change has reached the disk.
    return testsupport::ReadBytes(Profile().fileName());
}

// Every stored value of the section, by name.
QMap<QString, QString> storedTexts()
{
    QSettings raw(Profile().fileName(), QSettings::IniFormat);
    raw.beginGroup(kBrowser);
    QMap<QString, QString> out;
    for (const QString& name : raw.childKeys())
        out.insert(name, raw.value(name).toString());
    return out;
}

// The names alone, for tests that must notice a value that is missing or one too many.
QStringList storedNames()
{
    QSettings raw(Profile().fileName(), QSettings::IniFormat);
    raw.beginGroup(kBrowser);
    return raw.childKeys();
}

// The stored colours have red in the lowest byte and blue in the third, the reverse of the usual
// RRGGBB. Red 0x11, green 0x22 and blue 0x33 give 0x332211, and pure red is 0x0000FF.
int systemTextColour()
{
    const QColor c = QGuiApplication::palette().color(QPalette::WindowText);
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Gives each test an empty section and removes it again afterwards, so no test sees values stored
// by another.
class FrameSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Profile().remove(kBrowser);
        // The removal is synchronised at once, because the readers above and the save tests look
        // at the file.
        Profile().sync();
        // The debug switch is a global that loading the settings changes, so its state is kept
        // here and put back in TearDown.
        m_debug = IsDebugCommandsEnabled();
    }
    void TearDown() override
    {
        Profile().remove(kBrowser);
        Profile().sync();
        SetDebugCommandsEnabled(m_debug);
        // The desktop manager outlives the test, so its search album goes back to none.
        g_DesktopManager.SetSearchDesktop(0, 0);
    }
    // Puts a value into the file without the save functions, so a test can store what a save would
    // not write, such as text in a number's place.
    static void store(const QString& name, const QVariant& value)
    {
        Profile().setValue(kBrowser + u'/' + name, value);
        Profile().sync();
    }

private:
    bool m_debug = false;
};

// Every value a first start writes back at its first close, by its profile name,
// with the default the load gives when nothing is stored.
TEST_F(FrameSettingsTest, NothingStoredGivesEveryDefaultUnderItsName)
{
    MainFrameSettings s;
    s.KankyoColorBackColor = 1; // the load must overwrite what the block held
    s.PrintPaperSize = 5;
    // The day is fixed because two print defaults follow it: March 2005 gives PrintStartYear 1 and
    // PrintStartMonth 2 in the table.
    LoadFrameSettings(s, QDate(2005, 3, 10));
    // This field is worked out at load from SearchProcType and has no name of its own in the
    // table; with nothing stored it is 10.
    EXPECT_EQ(s.m_nSearchSort, 10);
    EXPECT_FALSE(IsDebugCommandsEnabled());
    ASSERT_TRUE(SaveFrameSettings(s));

    const QString gothic = QStringLiteral("ＭＳ ゴシック");
    const QString mincho = QStringLiteral("ＭＳ 明朝");
    // The values a save must write after a load from an empty section. A new stored setting needs
    // a row here, or the check for leftover names fails; a changed default needs its row changed.
    const std::vector<std::pair<const char*, QVariant>> expected = {// preferences
        {"KankyoColorBackColor", 0xFFFFFF}, {"KankyoColorItemColor", 0xD6D6D6},
        {"KankyoColorPreBackColor", 0x808080}, {"KankyoColorTitleColor", systemTextColour()},
        {"KankyoColorGradient1", 0xFFF7F7}, {"KankyoColorGradient2", 0xBDA2A5}, {"KankyoImageAutoCmp1", 2},
        {"KankyoImageAutoCmp2", 1}, {"KankyoImageAutoCmp3", 1}, {"KankyoImageAutoCmp4", 1},
        {"KankyoImageJpegComp", 2}, {"KankyoScanNameBase", QString()}, {"KankyoScanNameDate", 1},
        {"KankyoScanNameTime", 2}, {"KankyoScanSpin", 0}, {"KankyoScanSpinR", 0}, {"KankyoShowExtMode", 0},
        {"KankyoShowDateTimeMode", 0}, {"KankyoShowFolderMax2000", 2000}, {"KankyoShowFontSize", 100},
        {"KankyoShowExpand", 1}, {"KankyoShowMovieSize", 1}, {"KankyoShowSImageSizeLimit", 1},
        {"KankyoShowEffect", 1}, {"KankyoShowAutoReg", 1}, {"KankyoViewerConfirm", 0},
        {"KankyoEditOriginal", 1}, {"KankyoExifDCFFileName", 0}, {"KankyoExifFileSize", 1},
        {"KankyoExifImageSize", 2}, {"KankyoExifImageDescription", -1}, {"KankyoExifCameraMake", 3},
        {"KankyoExifCameraModel", 4}, {"KankyoExifSoftWare", -1}, {"KankyoExifDateTimeOriginal", 5},
        {"KankyoExifDateTimeDigitized", -1}, {"KankyoExifDateTime", -1}, {"KankyoExifCopyRight", -1},
        {"KankyoExifExposurTime", -1}, {"KankyoExifShutterSpeedValue", -1}, {"KankyoExifApertureValue", -1},
        {"KankyoExifBrightnessValue", -1}, {"KankyoExifExposurbiasValue", -1}, {"KankyoExifFNumber", -1},
        {"KankyoExifMaxApetureValue", -1}, {"KankyoExifSubJectDistance", -1},
        {"KankyoExifExposureProgram", -1}, {"KankyoExifIsoSpeedRatings", -1}, {"KankyoExifExifVersion", -1},
        {"KankyoExifMeteringMode", -1}, {"KankyoExifLightSource", -1}, {"KankyoExifFlash", -1},
        {"KankyoExifFocallength", -1}, {"KankyoExifUserComment", -1}, {"KankyoExifFlashPixVersion", -1},
        {"KankyoExifColorSpace", -1}, {"KankyoExifRelatedSoundFile", -1},
        {"KankyoExifFocalplanereSolusion", -1}, {"KankyoExifExposureIndex", -1},
        {"KankyoExifSensingMethod", -1}, {"KankyoExifFileSource", -1}, {"KankyoExifSceneType", -1},
        {"KankyoImportDate", 0}, {"KankyoImportCamwardenMode", 1}, {"KankyoImportDateFormat1", QString()},
        {"KankyoImportDateFormat2", QStringLiteral("年")}, {"KankyoImportDateFormat3", QStringLiteral("月")},
        {"KankyoImportDateFormat4", QStringLiteral("日")}, {"KankyoTagName1", QStringLiteral("お気に入り１")},
        {"KankyoTagName2", QStringLiteral("お気に入り２")},
        {"KankyoTagName3", QStringLiteral("お気に入り３")},
        {"KankyoTagName4", QStringLiteral("お気に入り４")},
        {"KankyoTagName5", QStringLiteral("お気に入り５")},
        {"KankyoTagName6", QStringLiteral("お気に入り６")},
        {"KankyoThumbExt", QStringLiteral("*.doc|*.rtf|*.xls|*.xlb|*.pdf|")}, {"DEBDEDEBDA", 0},
        // miscellaneous
        {"SearchFolderExtFlag", 0}, {"LastSearchDesktopType", 0}, {"LastSearchDesktopNum", 0},
        {"LastSort", 7}, {"SearchProcType", 0}, {"SelectSearchTag", 0}, {"TagSearch", 0},
        {"SlideShowInterval", 3}, {"SlideShowRepeat", 0}, {"SlideShowTour", 0}, {"SlideShowSkipMovie", 1},
        {"SlideShowMoviePlay", 0}, {"SlideShowWaitMoviePlay", 0}, {"SlideShowMovieSize", 1},
        {"SlideShowPlayBGM", 0}, {"SlideShowBGMName", QString()}, {"SlideShowEffectStyle", 2000},
        {"SlideShowEffectDelay", 10}, {"SlideShowEffectGrain", 50}, {"SlideShowEffectMaxPass", 1},
        {"KeitaiCarrierNo", 0}, {"KeitaiModelName", QString()}, {"KeitaiSizeW", 120}, {"KeitaiSizeH", 120},
        {"MakeIconSizeW", 32}, {"MakeIconSizeH", 32}, {"RenameAllPlace", 3}, {"RenameAllStartNum", 1},
        {"RenameAllStr", QStringLiteral("Name")},
        // print
        {"PrintPrinterName", QString()}, {"PrintPaperSize", -1}, {"PrintPaperBin", -1},
        {"PrintOrientation", 0}, {"PrintTateIdx", 4}, {"PrintYokoIdx", 6}, {"PrintTateList", 6},
        {"PrintYokoList", 1}, {"PrintBackColor", 0xFFFFFF}, {"PrintTextPos", 0}, {"PrintPrnKind", 0},
        {"PrintMarginTop", 1}, {"PrintMarginLeft", 1}, {"PrintMarginBottom", 1}, {"PrintMarginRight", 1},
        {"PrintMarginSpace", 0}, {"PrintPicSizeTate", 0}, {"PrintPicSizeYoko", 0}, {"PrintPicSizeSet", 0},
        {"PrintHeader", 0}, {"PrintFooter", 0}, {"PrintHeaderPosition", 0}, {"PrintHeaderText", QString()},
        {"PrintFooterPosition", 0}, {"PrintStartPage", 1}, {"PrintHFontSize", 12}, {"PrintHFontWeight", 400},
        {"PrintHFontItalic", 0}, {"PrintHFontUnderline", 0}, {"PrintHFontStrikethru", 0},
        {"PrintHFontCharset", 128}, {"PrintHFontName", gothic}, {"PrintHFontColor", 0},
        {"PrintFFontSize", 12}, {"PrintFFontWeight", 400}, {"PrintFFontItalic", 0},
        {"PrintFFontUnderline", 0}, {"PrintFFontStrikethru", 0}, {"PrintFFontCharset", 128},
        {"PrintFFontName", gothic}, {"PrintFFontColor", 0}, {"PrintFrame", 0}, {"PrintDate", 0},
        {"PrintAutoDirection", 1}, {"PrintFontSize", 12}, {"PrintFontWeight", 400}, {"PrintFontItalic", 0},
        {"PrintFontUnderline", 0}, {"PrintFontStrikethru", 0}, {"PrintFontCharset", 128},
        {"PrintFontName", gothic}, {"PrintFontColor", 0}, {"PrintAnn", 0}, {"PrintCalBC", 0xFFFFFF},
        {"PrintCalStyle", 0}, {"PrintCalBCFlg", 0}, {"PrintCalBCSel", 0}, {"PrintCalFontSize", 0},
        {"PrintCalFontName", gothic}, {"PrintCalWD", 0}, {"PrintCalSatur", 0xFF0000},
        {"PrintCalSun", 0x0000FF}, {"PrintStartYear", 1}, {"PrintStartMonth", 2},
        // drawing tools
        {"IEFreehandOutColor", 0}, {"IEFreehandOutThick", 0}, {"IELineOutColor", 0}, {"IELineOutThick", 0},
        {"IELineOutStyle", 0}, {"IEEllipseOutColor", 0}, {"IEEllipseOutThick", 0}, {"IEEllipseOutStyle", 0},
        {"IEEllipseInColor", 0}, {"IEEllipseInStyle", 0}, {"IERectangleOutColor", 0},
        {"IERectangleOutThick", 0}, {"IERectangleOutStyle", 0}, {"IERectangleInColor", 0},
        {"IERectangleInStyle", 0}, {"IEMosaicTile", 10}, {"IETextboxFontSize", 160},
        {"IETextboxFontColor", 0}, {"IETextboxBackColor", 0xC0C0C0}, {"IETextboxFontWeight", 400},
        {"IETextboxFontItalic", 0}, {"IETextboxFontUnderline", 0}, {"IETextboxFontStrikethru", 0},
        {"IETextboxFontCharset", 128}, {"IETextboxFontName", mincho}, {"IEHiliteColor", 0x00FFFF},
        {"IERedactColor", 0}, {"IEPointerThick", 3}, {"IEPointerColor", 0}, {"IEUrlFontSize", 160},
        {"IEUrlFontColor", 0xFF0000}, {"IEUrlFontWeight", 400}, {"IEUrlFontItalic", 0},
        {"IEUrlFontUnderline", 1}, {"IEUrlFontStrikethru", 0}, {"IEUrlFontCharset", 128},
        {"IEUrlFontName", mincho},
        // export
        {"ExportComp", 13},
        // text-search criteria
        {"SearchString", QString()}, {"SearchTitle", 0}, {"SearchComment", 0}, {"SearchRange", 0},
        {"SearchDateRange", 0}, {"SearchDateInai", 0}, {"SearchDateStartY", 0}, {"SearchDateStartM", 0},
        {"SearchDateStartD", 0}, {"SearchDateEndY", 0}, {"SearchDateEndM", 0}, {"SearchDateEndD", 0},
        // current album
        {"CurrentDesktopType", QStringLiteral("0")}, {"CurrentDesktopPath", QString()},
        {"CurrentDesktopID", QStringLiteral("0")},
        // placement: no size stored means centred and the frame's own size
        {"MainFrameWidth", 0}, {"MainFrameHeight", 0}, {"MainFrameMaximized", 0}, {"MainFrameLeft", INT_MIN},
        {"MainFrameTop", INT_MIN}};

    // Each name found in the table is struck off this list, so a missing name fails in the loop
    // and an extra one remains at the end.
    QStringList names = storedNames();
    for (const auto& [name, value] : expected) {
        const QString key = QString::fromLatin1(name);
        // Compared as text, since an ini file gives its values back as strings: the row 0xFFFFFF
        // matches a stored "16777215", and INT_MIN matches "-2147483648".
        EXPECT_EQ(storedValue(key).toString(), value.toString()) << name;
        EXPECT_TRUE(names.removeOne(key)) << name << " not written";
    }
    // 64 print values, 37 drawing tools, and nothing written beyond the table.
    EXPECT_TRUE(names.isEmpty()) << qPrintable(names.join(u' '));
    // A block built with nothing loaded already holds the defaults.
    MainFrameSettings fresh;
    // These four depend on the palette, the stored search type or the day, so they are taken over
    // from the loaded block. The other fields must already agree.
    fresh.KankyoColorTitleColor = s.KankyoColorTitleColor;
    fresh.m_nSearchSort = s.m_nSearchSort;
    fresh.PrintStartYear = s.PrintStartYear;
    fresh.PrintStartMonth = s.PrintStartMonth;
    EXPECT_TRUE(fresh == s);
}

TEST_F(FrameSettingsTest, TreatmentsAtLoad)
{
    // One stored value and the field it ends up in. The field is a member pointer, because the
    // stored name and the field can differ, as with SearchProcType and m_nSearchSort.
    struct Case {
        const char* name;
        QVariant stored;
        int MainFrameSettings::*field;
        int loaded;
    };
    // The folder limit is accepted from 10 to 2000, and anything else becomes 2000 and not the
    // nearest bound: 9 gives 2000, not 10. Text counts only if all of it is a number that fits, so
    // "500x" is not 500. For the colours -1 means the default, while 0 is a real colour, black,
    // and must stay.
    const std::vector<Case> cases = {
        {"KankyoShowFolderMax2000", 5, &MainFrameSettings::KankyoShowFolderMax2000, 2000},
        {"KankyoShowFolderMax2000", 5000, &MainFrameSettings::KankyoShowFolderMax2000, 2000},
        {"KankyoShowFolderMax2000", 10, &MainFrameSettings::KankyoShowFolderMax2000, 10},
        {"KankyoShowFolderMax2000", 2000, &MainFrameSettings::KankyoShowFolderMax2000, 2000},
        {"KankyoShowFolderMax2000", 9, &MainFrameSettings::KankyoShowFolderMax2000, 2000},
        {"KankyoShowFolderMax2000", QStringLiteral("abc"), &MainFrameSettings::KankyoShowFolderMax2000, 2000},
        {"KankyoShowFolderMax2000", QStringLiteral("500x"), &MainFrameSettings::KankyoShowFolderMax2000,
            2000},
        {"KankyoShowFolderMax2000", QStringLiteral("99999999999"),
            &MainFrameSettings::KankyoShowFolderMax2000, 2000},
        {"KankyoColorItemColor", -1, &MainFrameSettings::KankyoColorItemColor, 0xD6D6D6},
        {"KankyoColorItemColor", 0, &MainFrameSettings::KankyoColorItemColor, 0},
        // A DWORD written unsigned by another tool is the same -1.
        {"KankyoColorItemColor", QStringLiteral("4294967295"), &MainFrameSettings::KankyoColorItemColor,
            0xD6D6D6},
        {"KankyoColorPreBackColor", -1, &MainFrameSettings::KankyoColorPreBackColor, 0x808080},
        {"KankyoColorPreBackColor", 0, &MainFrameSettings::KankyoColorPreBackColor, 0},
        {"KankyoColorTitleColor", -1, &MainFrameSettings::KankyoColorTitleColor, systemTextColour()},
        {"KankyoColorTitleColor", 0x0000FF, &MainFrameSettings::KankyoColorTitleColor, 0x0000FF},
        // A colour that is no number takes the stored default -1, and so the sentinel's colour.
        {"KankyoColorItemColor", QStringLiteral("red"), &MainFrameSettings::KankyoColorItemColor, 0xD6D6D6},
        {"KankyoColorBackColor", QStringLiteral("1.5"), &MainFrameSettings::KankyoColorBackColor, 0xFFFFFF},
        {"SearchProcType", 3, &MainFrameSettings::m_nSearchSort, 11},
        {"SearchProcType", 2, &MainFrameSettings::m_nSearchSort, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " = " << qPrintable(c.stored.toString()));
        // The section is emptied for every row, so a value stored by the row before cannot affect
        // this one.
        Profile().remove(kBrowser);
        store(QString::fromLatin1(c.name), c.stored);
        MainFrameSettings s;
        // No day is passed here; none of the fields in the table follows the date.
        LoadFrameSettings(s);
        EXPECT_EQ(s.*c.field, c.loaded);
    }
}

TEST_F(FrameSettingsTest, ThumbnailDocumentsAndDebugSwitch)
{
    // An edited list lasts one run: the next load starts from the built-in one.
    MainFrameSettings s;
    // Mixed case on purpose: the save writes the list in lower case.
    s.KankyoThumbExt = QStringLiteral("*.DOC|*.Txt|");
    // The switch is not part of the block. The save takes it from the global state and the load
    // sets that state, so the test has to turn it by hand.
    SetDebugCommandsEnabled(true);
    SaveKankyoSettings(s);
    EXPECT_EQ(storedValue(QStringLiteral("KankyoThumbExt")).toString(), QStringLiteral("*.doc|*.txt|"));
    EXPECT_EQ(storedValue(QStringLiteral("DEBDEDEBDA")).toInt(), 1);

    // Turned off before the load, so that finding it on afterwards proves the load read the stored
    // 1.
    SetDebugCommandsEnabled(false);
    MainFrameSettings loaded;
    LoadKankyoSettings(loaded);
    EXPECT_EQ(loaded.KankyoThumbExt, QStringLiteral("*.doc|*.rtf|*.xls|*.xlb|*.pdf|"));
    EXPECT_TRUE(IsDebugCommandsEnabled());

    store(QStringLiteral("DEBDEDEBDA"), 0);
    // The other direction: a stored 0 must turn the switch off, not merely leave it as it was.
    LoadKankyoSettings(loaded);
    EXPECT_FALSE(IsDebugCommandsEnabled());
}

TEST_F(FrameSettingsTest, PrintStartDefaultsFollowTheClock)
{
    // The year is an index counted from 2004 and the month counts from 0: June 2019 gives 2019 -
    // 2004 = 15 and 5. The last day of January and the first of December check both ends of the
    // month range.
    const struct {
        QDate today;
        int year;
        int month;
    } cases[] = {{QDate(2005, 1, 31), 1, 0}, {QDate(2005, 12, 1), 1, 11}, {QDate(2019, 6, 1), 15, 5},
        {QDate(2020, 6, 1), 16, 5}, {QDate(2027, 3, 1), 23, 2}, {QDate(2030, 2, 1), 26, 1}};
    for (const auto& c : cases) {
        MainFrameSettings s;
        LoadPrintSettings(s, c.today);
        EXPECT_EQ(s.PrintStartYear, c.year) << qPrintable(c.today.toString());
        EXPECT_EQ(s.PrintStartMonth, c.month) << qPrintable(c.today.toString());
    }
    // A stored start wins over the clock.
    store(QStringLiteral("PrintStartYear"), 3);
    MainFrameSettings s;
    // By the clock 2030 would give 26, so the 3 can only be the stored one.
    LoadPrintSettings(s, QDate(2030, 1, 1));
    EXPECT_EQ(s.PrintStartYear, 3);
}

// Every value written by a close comes back unchanged at the next start, except
// the thumbnail documents (built-in list again) and the search criteria (not read).
TEST_F(FrameSettingsTest, SaveThenLoadRoundTripsEveryStoredValue)
{
    // Loading from the empty section and saving once fills the file with every name a save writes;
    // that list drives the rest of the test.
    MainFrameSettings first;
    LoadFrameSettings(first);
    ASSERT_TRUE(SaveFrameSettings(first));
    const QStringList names = storedNames();
    ASSERT_GT(names.size(), 200);

    // A distinct value for every name: numbers within every accepted range, texts
    // with Japanese and separators the file format must quote.
    int n = 20;
    // The defaults are taken before anything is overwritten, because they tell which names hold
    // numbers.
    const QMap<QString, QString> defaults = storedTexts();
    for (const QString& name : names) {
        bool isNumber = false;
        // Only the flag matters here. An empty or worded default marks a text, which then gets the
        // string with the awkward characters.
        defaults.value(name).toInt(&isNumber);
        // CurrentDesktopType and CurrentDesktopID are texts whose default "0" looks like a number,
        // so the prefix is tested as well.
        if (name.startsWith(u"CurrentDesktop") || !isNumber)
            Profile().setValue(kBrowser + u'/' + name, QStringLiteral("値, %1; \"=\\ /x").arg(n));
        else
            Profile().setValue(kBrowser + u'/' + name, n);
        // Counted up for texts too, so no two names share a value and a field saved under the
        // wrong name shows. Starting at 20 keeps the folder limit within its 10 to 2000.
        ++n;
    }
    Profile().setValue(kBrowser + QStringLiteral("/KankyoThumbExt"), QStringLiteral("*.jtd|"));
    Profile().sync();
    // Taken after the sync and before the load, as the state the second save has to reproduce.
    const QMap<QString, QString> before = storedTexts();

    // The profile is started afresh, as it would be by a new run of the program.
    ResetProfileForTests();
    MainFrameSettings loaded;
    LoadFrameSettings(loaded);
    // The number stored for SearchProcType is 20 or more, not the 3 that gives 11, so the sort is
    // 10 while the stored number itself must still come back.
    EXPECT_EQ(loaded.m_nSearchSort, 10);
    // Without this removal a name the save forgot would still hold its old value and pass the
    // comparison.
    Profile().remove(kBrowser);
    ASSERT_TRUE(SaveFrameSettings(loaded));
    ResetProfileForTests();

    const QMap<QString, QString> after = storedTexts();
    // Equal sizes rule out names that the second save adds, which the loop over the known names
    // would not notice.
    EXPECT_EQ(after.size(), before.size());
    for (const QString& name : names) {
        // The exceptions come first. The search criteria are written from a block that never
        // loaded them, so they return to 0 or empty; the two other names beginning with Search are
        // ordinary settings and must survive. The debug value was a larger number, but passes
        // through an on/off switch and comes back as 1.
        if (name == u"KankyoThumbExt")
            EXPECT_EQ(after.value(name), QStringLiteral("*.doc|*.rtf|*.xls|*.xlb|*.pdf|"));
        else if (name.startsWith(u"Search") && name != u"SearchFolderExtFlag" && name != u"SearchProcType")
            EXPECT_EQ(after.value(name), name == u"SearchString" ? QString() : QStringLiteral("0"))
                << qPrintable(name);
        else if (name == u"DEBDEDEBDA")
            EXPECT_EQ(after.value(name), QStringLiteral("1"));
        else
            EXPECT_EQ(after.value(name), before.value(name)) << qPrintable(name);
    }

    // And the block itself: a second load gives an equal block.
    MainFrameSettings again;
    // The file now holds what was saved from the loaded block, so any field changed on its way out
    // or in makes the two differ.
    LoadFrameSettings(again);
    EXPECT_TRUE(again == loaded);
}

TEST_F(FrameSettingsTest, OneSaveWritesTheFileOnce)
{
    MainFrameSettings s;
    // Both values differ from the defaults 13 and 10, so finding them in the file shows that they
    // came from this block.
    s.ExportComp = 77;
    s.IEMosaicTile = 12;
    {
        // While this object lives, the saves called inside it join its batch and do not write by
        // themselves; commit() writes them together and tells whether that worked.
        ProfileWriteBatch outer;
        SaveExportSettings(s);
        SaveDrawToolSettings(s);
        // Held back until the outermost save ends.
        EXPECT_FALSE(fileText().contains("ExportComp"));
        EXPECT_FALSE(fileText().contains("IEMosaicTile"));
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_TRUE(fileText().contains("ExportComp=77"));
    EXPECT_TRUE(fileText().contains("IEMosaicTile=12"));
    // A write outside any save goes to the file at once.
    WriteProfileInt(kBrowser, QStringLiteral("ExportComp"), 78);
    // The batch has ended by now, so this single write must not be held back, and 78 replaces the
    // 77 from before.
    EXPECT_TRUE(fileText().contains("ExportComp=78"));
}

TEST_F(FrameSettingsTest, WindowPlacementOfTheNormalRectangle)
{
    QWidget frame;
    // The size is set before the window is shown, so it is the normal rectangle that must survive
    // maximizing.
    frame.setGeometry(40, 50, 640, 480);
    frame.show();
    MainFrameSettings s;
    CaptureWindowPlacement(frame, s);
    EXPECT_EQ(s.MainFrameMaximized, 0);
    EXPECT_EQ(s.MainFrameWidth, 640);
    EXPECT_EQ(s.MainFrameHeight, 480);
    // The same block is captured again: the flag must change from 0 to 1 while the width stays at
    // 640.
    frame.showMaximized();
    CaptureWindowPlacement(frame, s);
    EXPECT_EQ(s.MainFrameMaximized, 1);
    // The size to come back to is the normal one, not the maximized one.
    EXPECT_EQ(s.MainFrameWidth, 640);
    ASSERT_TRUE(SaveFrameSettings(s));
    MainFrameSettings loaded;
    // Only the placement is loaded, into a new block, so the width and the flag can come only from
    // the file.
    LoadWindowPlacement(loaded);
    EXPECT_EQ(loaded.MainFrameMaximized, 1);
    EXPECT_EQ(loaded.MainFrameWidth, 640);
}

// An empty fixture on top of the one that supplies an open album, so that this test runs under a
// suite name of its own.
class CurrentAlbumSettingsTest : public CurrentAlbumTest
{
};

TEST_F(CurrentAlbumSettingsTest, CurrentAlbumIsItsKindAndFolderOrNothing)
{
    // One block serves all three captures, so the last must really clear the type and path left by
    // the second.
    MainFrameSettings s;
    // No album node at all.
    CDesktopManager fresh;
    // A manager that was just built has no album, and the capture must give "0" and an empty path
    // for it.
    CaptureCurrentAlbum(fresh, s);
    EXPECT_EQ(s.CurrentDesktopType, QStringLiteral("0"));
    EXPECT_EQ(s.CurrentDesktopPath, QString());

    g_DesktopManager.SetSelection(m_root, nullptr);
    CaptureCurrentAlbum(g_DesktopManager, s);
    EXPECT_EQ(s.CurrentDesktopType, QStringLiteral("274"));
    // Both sides are made canonical, because the same folder can be spelled differently, for
    // example through a symbolic link or with a slash at the end.
    EXPECT_EQ(QDir(s.CurrentDesktopPath).canonicalPath(), QDir(m_albumDir).canonicalPath());
    EXPECT_EQ(s.CurrentDesktopID, QStringLiteral("0"));

    // The album was unregistered since: nothing to come back to.
    EXPECT_TRUE(db().CloseDatabase());
    // The database is closed before the registrations go, as the album was still open until here.
    g_DesktopManager.FreeDesktopEntries();
    CaptureCurrentAlbum(g_DesktopManager, s);
    // The type is written as "0" and the path emptied together, so the next start does not find a
    // path without an album.
    EXPECT_EQ(s.CurrentDesktopType, QStringLiteral("0"));
    EXPECT_EQ(s.CurrentDesktopPath, QString());
}

} // namespace
