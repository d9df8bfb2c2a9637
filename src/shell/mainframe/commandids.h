/*
 * Gives the frame's commands their fixed numbers, the common key between otherwise separate
 * tables. The accelerators turn a key press into an id, CAppBar posts one for a drop,
 * CommandPrompt finds a text by one, and CExternalRequests runs one for another process. Some ids
 * are bases to which a zero-based index is added, so those runs must stay contiguous and in order.
 * Outside such runs neighbouring numbers promise nothing, and a new id has to be checked against
 * the whole list and against the bare numbers in CommandPrompt.
 */
#pragma once
// Command ids of the main frame's menus, bars and accelerators. They are data:
// settings, posted commands and the launcher entries store and compare them.
namespace cmd {
// Navigation bar.
inline constexpr int NaviInput = 35000;
inline constexpr int NaviRetouch = 35001;
inline constexpr int NaviOutput = 35002;
// Lies outside the run 35000 to 35004 of the other navigation commands, so a range test on those
// would miss it.
inline constexpr int NaviUse = 33026;
inline constexpr int NaviSlideShow = 35003;
inline constexpr int NaviCardMaker = 35004;

// File.
inline constexpr int Import = 32782;
inline constexpr int Scan = 32805;
// The one id that CExternalRequests accepts in a command message from another process; for any
// other it answers 0 and runs nothing. A start that asks for scanning runs it too, before the scan
// is queued.
inline constexpr int SelectScanner = 32806;
inline constexpr int Backup = 33003;
inline constexpr int Restore = 33004;
inline constexpr int WriteAlbumDisc = 32982;
inline constexpr int Export = 32780;
inline constexpr int SendMail = 32809;
inline constexpr int SendToWord = 32973;
inline constexpr int MakeHtml = 32811;
inline constexpr int MakePdf = 32838;
inline constexpr int CardMaker = 33009;
inline constexpr int Wallpaper = 32972;
inline constexpr int StandbyImage = 32984;
inline constexpr int IconMaker = 33005;
inline constexpr int Print = 57607;
inline constexpr int AppExit = 57665;

// Edit.
inline constexpr int Copy = 32776;
inline constexpr int Paste = 32777;
inline constexpr int Delete = 32773;
inline constexpr int Duplicate = 32775;
inline constexpr int SelectAll = 32808;
inline constexpr int SelectNone = 32956;
inline constexpr int Rename = 32772;
inline constexpr int BulkTitle = 33008;
inline constexpr int ShotDateAll = 32968;
// The three rotations are not in the same order in each group. Here 180 degrees comes first
// (32802), in the preview pane last (32945) and in the cell menu first again (32825), so one group
// cannot be mapped to another by adding a fixed offset.
inline constexpr int RotateRight = 32804;
inline constexpr int Rotate180 = 32802;
inline constexpr int RotateLeft = 32803;
inline constexpr int Encrypt = 32883;
inline constexpr int Decrypt = 32884;
inline constexpr int NewFolder = 32797;
inline constexpr int Properties = 32783;
inline constexpr int Open = 32800;
inline constexpr int ImageEdit = 32914;
inline constexpr int RefreshThumbnail = 32861;
// The main view's refreshes: the selected folder tree, the same after an album
// was added, and every thumbnail of the folder.
inline constexpr int RefreshFolder = 32770;
inline constexpr int RefreshAfterAdd = 32857;
// One below RefreshThumbnail (32861), which is a separate command; the two are easily mixed up
// when written as numbers.
inline constexpr int RefreshAllThumbnails = 32860;

// View.
inline constexpr int ViewNavigationBar = 59392;
inline constexpr int ViewStatusBar = 59393;
inline constexpr int ViewImageToolBar = 32935;
inline constexpr int ViewFavoritesToolBar = 32967;
inline constexpr int ViewOperationToolBar = 32975;
inline constexpr int ViewAppBar = 34018;
inline constexpr int ViewPreviewPane = 32983;
// The display modes fill 32842 to 32848 without a gap, but not in order of size. A test over that
// whole range also takes in ModeMixed (32845) and ModeListThumbs (32848).
inline constexpr int ModeSmall = 32846;
inline constexpr int ModeMedium = 32844;
inline constexpr int ModeLarge = 32843;
inline constexpr int ModeExtraLarge = 32847;
inline constexpr int ModeList = 32842;
// The two display modes that have no view here: greyed wherever they appear.
inline constexpr int ModeMixed = 32845;
inline constexpr int ModeListThumbs = 32848;
inline constexpr int ShowTitle = 32955;
inline constexpr int ShowComment = 33012;
inline constexpr int ShowDateTime = 33013;
inline constexpr int ShowImageSize = 33014;
inline constexpr int ShowTagIcon = 33015;
// The two directions of a sort are far apart: title is 32832 and 32908, date 32833 and 32909. Up
// and down can't be derived from each other by adding one.
inline constexpr int SortTitleUp = 32832;
inline constexpr int SortTitleDown = 32908;
inline constexpr int SortDateOld = 32833;
inline constexpr int SortDateNew = 32909;
inline constexpr int SortSimilarity = 32916;
inline constexpr int SortBlur = 33020;
inline constexpr int RegisterAlbum = 32774;
inline constexpr int SlideShow = 32923;
// Bound to F11 in the browser's table and in the viewer's view mode, but not in the viewer's edit
// table.
inline constexpr int FullScreen = 32931;
inline constexpr int FullScreenToolBar = 32932;
inline constexpr int FullScreenRestore = 32930;

// Tools.
inline constexpr int TextSearch = 32807;
inline constexpr int SimilarSearch = 32969;
inline constexpr int BlurSearch = 33019;
inline constexpr int Correction = 32958;
inline constexpr int RestoreOriginals = 32895;
inline constexpr int DeleteOriginals = 32959;
inline constexpr int Preferences = 32784;
inline constexpr int LauncherSettings = 32768;
// CAppBar adds the button index to this base, so the run needs one id for each of its 14 icons:
// 34003 + 13 = 34016. It can't grow far, since 34003 + 15 is already ViewAppBar (34018).
inline constexpr int LauncherFirst = 34003; // 34003 + entry, up to 34016
inline constexpr int LauncherLast = 34016;

// Favourites.
inline constexpr int RegisterFavorites = 32960;
// The browser's accelerators add 0 to 5 to this for Ctrl+1 to Ctrl+6. A seventh entry would give
// 32961 + 6 = 32967, which is ViewFavoritesToolBar.
inline constexpr int Favorite1 = 32961; // up to 32966
inline constexpr int Favorite6 = 32966;
inline constexpr int TagSearchAnd = 33016;
inline constexpr int TagSearchOr = 33017;
inline constexpr int ShowFavorites = 33018;

// Help.
inline constexpr int HelpContents = 32781;
// F1 gives this id in the viewer's tables and HelpContents in the browser's, so the active table
// decides which help is asked for.
inline constexpr int ViewerHelp = 32852;
inline constexpr int HomePage = 32849;
inline constexpr int ReadMe = 33021;
inline constexpr int OnlineSupport = 33022;
inline constexpr int AutoUpdate = 32769;
inline constexpr int FirstUpdateCheck = 32870;
inline constexpr int About = 57664;

// Preview pane.
inline constexpr int PreviewCorrection = 32998;
inline constexpr int PreviewComment = 33023;
inline constexpr int PreviewProperties = 32941;
inline constexpr int PreviewExport = 32942;
inline constexpr int PreviewRotateLeft = 32943;
inline constexpr int PreviewRotateRight = 32944;
inline constexpr int PreviewRotate180 = 32945;
inline constexpr int PreviewEdit = 32997;
inline constexpr int PreviewDrag = 32936;
inline constexpr int PreviewZoom = 32937;
inline constexpr int PreviewFit = 32938;
inline constexpr int PreviewFitWidth = 32939;
inline constexpr int PreviewFitHeight = 32940;

// Application bar buttons: 10701 + entry, up to 10714.
inline constexpr int AppBarFirst = 10701;
// Entry 13 is the last: 10701 + 13 = 10714. The same index added to LauncherFirst gives the
// command of a drop on that button, so both ranges must keep equal length.
inline constexpr int AppBarLast = 10714;

// Viewer.
inline constexpr int BackToBrowser = 3134;
// Has the same value as ViewerEditFirst, as ViewerSelectAll has with ViewerEditLast. Using both
// names as case labels in one switch does not compile.
inline constexpr int ViewerUndo = 3038;
inline constexpr int ViewerRedo = 3039;
// Left, Page Up and Backspace send this in view and edit mode alike; Right, Page Down and Space
// send ViewerNext.
inline constexpr int ViewerPrev = 32927;
inline constexpr int ViewerNext = 32928;
// The Edit commands of the viewer: undo, redo, cut, copy, paste, delete, select all.
inline constexpr int ViewerEditFirst = 3038;
inline constexpr int ViewerEditLast = 3045;
// 3040 falls inside the Edit range but has no name here, so code that tests the range must expect
// an id it can't match to a constant.
inline constexpr int ViewerCut = 3041;
inline constexpr int ViewerCopy = 3042;
inline constexpr int ViewerPaste = 3043;
inline constexpr int ViewerDelete = 3044;
inline constexpr int ViewerSelectAll = 3045;
// The canvas's fit-to-window command.
inline constexpr int ViewerFit = 3048;
inline constexpr int ViewerPaneImage = 10552;
inline constexpr int ViewerPaneImageText = 10555;
inline constexpr int ViewViewerImageBar = 32853;
inline constexpr int ViewImageEditBar = 32854;
inline constexpr int ViewAnnotationBar = 32986;
inline constexpr int ViewStandbyBar = 32985;
// The gap before this id is not free: CommandPrompt uses 32987 for the album's properties.
inline constexpr int ViewIconMakerBar = 32988;
inline constexpr int ViewSlideShowBar = 32929;
// Stop and SlideEnd are separate commands with prompts of their own, and their ids are far apart.
inline constexpr int SlideStop = 32879;
inline constexpr int SlidePlay = 32873;
inline constexpr int SlideReverse = 32872;
inline constexpr int SlideFastForward = 32875;
inline constexpr int SlideRewind = 32874;
inline constexpr int SlidePause = 32878;
inline constexpr int SlideEnd = 32989;
// The canvas selects the standby-image and the icon range.
inline constexpr int SelectStandbyRange = 3064;
inline constexpr int SelectIconRange = 3071;

// The thumbnail view's background menu: open or correct the selected picture.
inline constexpr int ThumbEditSelected = 32994;
// The cell's menu has its own ids for the same pair, each just one away: 32993 for editing and
// 33000 for correcting.
inline constexpr int ThumbCorrectSelected = 32999;

// The thumbnail cell's menu.
inline constexpr int CellDelete = 32814;
// The cell's commands have their own ids even where the Edit menu has a like-named one: delete is
// 32814 here and 32773 there. Whatever is keyed by one id does not cover the other; CommandPrompt,
// for instance, has a text for BulkTitle but none for CellBulkTitle.
inline constexpr int CellRename = 32823;
inline constexpr int CellBulkTitle = 33010;
inline constexpr int CellDuplicate = 32818;
inline constexpr int CellRotateLeft = 32826;
inline constexpr int CellRotate180 = 32825;
inline constexpr int CellRotateRight = 32827;
inline constexpr int CellExport = 32819;
inline constexpr int CellEncrypt = 32886;
inline constexpr int CellDecrypt = 32887;
// 32888 and 32889, just below, are taken by the folder encryption commands in CommandPrompt.
inline constexpr int CellSimilarSearch = 32890;
inline constexpr int CellWallpaper = 32954;
inline constexpr int CellEditSelected = 32993;
inline constexpr int CellCorrectSelected = 33000;
inline constexpr int CellEditComment = 33024;
inline constexpr int CellProperties = 32821;
inline constexpr int CellGoToFolder = 32869;
// The cell's debug menu.
inline constexpr int CellConvertFormat = 32813;
inline constexpr int CellDebugDetails = 32829;

// The list view's menus.
inline constexpr int ListDelete = 32785;
inline constexpr int ListDuplicateAllPages = 32786;
inline constexpr int ListDuplicate = 32787;
inline constexpr int ListExport = 32788;
inline constexpr int ListProperties = 32790;
inline constexpr int ListRenameStack = 32791;
inline constexpr int ListRename = 32792;
inline constexpr int ListReorderPages = 32793;
inline constexpr int ListSelectAll = 32794;
inline constexpr int ListSortTitleUp = 32795;
inline constexpr int ListSortDateOld = 32796;
inline constexpr int ListSortTitleDown = 32910;
inline constexpr int ListSortDateNew = 32911;
inline constexpr int ListEncrypt = 32891;
inline constexpr int ListDecrypt = 32892;

// Clipboard commands of an edit control while a text is edited.
inline constexpr int EditCopy = 57634;
// Reached by Ctrl+Shift+Alt+V from the editing table, which leaves plain Ctrl+V unbound so that it
// gets to the edit control.
inline constexpr int EditPaste = 57637;
} // namespace cmd
