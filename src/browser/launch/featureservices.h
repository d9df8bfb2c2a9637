#pragma once
// The features that the data pane starts but other subsystems carry out: the HTML
// album, the similar-image search, the makers of standby images, icons and
// wallpapers, the slideshow settings, the PDF conversion with its size question,
// the card maker and the mail picture size. Each subsystem registers its service
// at start-up; until then the substitute says it is not there, and the commands
// that need it are greyed.
#include "platform/seams/seams.h"
#include "store/services/mainframesettings.h"
#include "store/services/textsearchdata.h"

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

// The six parallel lists an HTML album is made of, one element per item.
struct HtmlAlbumItems {
    QStringList paths;
    std::vector<int> types; // 5 picture, 6 video
    std::vector<qint32> itemNos;
    QStringList dates; // "%d/%02d/%02d"
    QStringList creators;
    QStringList comments;
};

class IHtmlAlbumMaker
{
public:
    static constexpr const char* kSeamName = "IHtmlAlbumMaker";
    static IHtmlAlbumMaker& Substitute();
    virtual ~IHtmlAlbumMaker() = default;
    virtual bool IsAvailable() const = 0;
    // Runs the HTML album's wizard for the items.
    virtual void MakeHtmlAlbum(const HtmlAlbumItems& items) = 0;
};

// What the similar-image search sheet's three pages hold after OK.
struct SimilarSearchSheet {
    int scope = 0;
    // The file page: the album searched (kind 0: none), the folder text ("/"
    // between parts), the two switches and the colour index.
    int albumKind = 0;
    int albumNo = 0;
    QString folderText;
    bool subfolders = true;
    bool colour = false;
    int colourIndex = 0;
    // The date page: the range switch and the six fields as typed.
    bool dateRange = false;
    QString fromYear, fromMonth, fromDay, toYear, toMonth, toDay;
    // The option page: 0 standard, 1 shape, 2 pattern, 3 colour proportions.
    int method = 0;
};

class ISimilarSearch
{
public:
    static constexpr const char* kSeamName = "ISimilarSearch";
    static ISimilarSearch& Substitute();
    virtual ~ISimilarSearch() = default;
    virtual bool IsAvailable() const = 0;
    // The sheet "似たもの検索" with its pages file, date and option; true on OK.
    virtual bool RunSheet(QWidget* parent, SimilarSearchSheet& sheet) = 0;
    // Searches the album opened as search target and records the hits for the
    // search-results node.
    virtual void RunSimilarSearch(const SearchTargetData& target, int similarity, int method,
        const QString& queryPath, qint32 queryItemNo)
        = 0;
};

// The shake and defocus search: its sheet (the file and date pages of the
// similar-image search) and its run.
class IBlurSearch
{
public:
    static constexpr const char* kSeamName = "IBlurSearch";
    static IBlurSearch& Substitute();
    virtual ~IBlurSearch() = default;
    virtual bool IsAvailable() const = 0;
    // The sheet "手ぶれ・ピンぼけ画像検索" with its pages file and date; true on OK
    // (the method is not used).
    virtual bool RunSheet(QWidget* parent, SimilarSearchSheet& sheet) = 0;
    // Analyses the pictures of the album opened as search target that have no
    // measures yet and records the hits for the search-results node.
    virtual void RunBlurSearch(const SearchTargetData& target, QWidget* owner) = 0;
};

// What the text search sheet's three pages hold after OK: the file and date
// pages as for the similar-image search (its method unused), the kind of file
// and the word page.
struct TextSearchSheet {
    SimilarSearchSheet pages; // scope, album (kind 0: none to search), folder, colour, dates
    bool fileShown = false;
    bool dateShown = false;
    int fileKind = 0; // 0 every registered file, 1 pictures, 2 videos
    QString words;
    int pattern = 3; // 0 exactly, 1 begins, 2 ends, 3 contains
    bool exclude = false;
    bool title = true;
    bool creator = true;
    bool comment = true;
    bool distinguishWidth = false;
    bool distinguishCase = false;
    int similarity = 100;
};

class ITextSearch
{
public:
    static constexpr const char* kSeamName = "ITextSearch";
    static ITextSearch& Substitute();
    virtual ~ITextSearch() = default;
    virtual bool IsAvailable() const = 0;
    // The sheet "テキスト検索"; true on OK, with the album to search chosen.
    virtual bool RunSheet(QWidget* parent, TextSearchSheet& sheet) = 0;
    // Whether the words can be searched for; false after telling the user.
    virtual bool CheckWords(const SearchConditionData& condition) = 0;
    // Searches the album opened as search target and records the hits for the
    // search-results node.
    virtual void RunTextSearch(const SearchConditionData& condition, QWidget* owner) = 0;
};

class IMakerDialogs
{
public:
    static constexpr const char* kSeamName = "IMakerDialogs";
    static IMakerDialogs& Substitute();
    virtual ~IMakerDialogs() = default;
    virtual bool IsAvailable() const = 0;
    // Each true on OK, with the values changed in place.
    virtual bool StandbyImage(QWidget* parent, int& carrierNo, QString& modelName, int& width, int& height)
        = 0;
    virtual bool Icon(QWidget* parent, int& width, int& height) = 0;
    // Makes and registers the wallpaper on OK.
    virtual bool Wallpaper(QWidget* parent, int position, const QString& name, const QString& picturePath)
        = 0;
};

class ISlideShowSettingDialog
{
public:
    static constexpr const char* kSeamName = "ISlideShowSettingDialog";
    static ISlideShowSettingDialog& Substitute();
    virtual ~ISlideShowSettingDialog() = default;
    virtual bool IsAvailable() const = 0;
    // The slideshow values of the settings and the switch "image and text"; true
    // on OK with them changed in place.
    virtual bool Run(QWidget* parent, MainFrameSettings& settings, bool& imageAndText) = 0;
};

// How the pictures are put into the PDF: reduced by the scale (1.0, 0.5, 0.25
// or 0.1), with their annotations drawn in or not.
struct PdfImageSize {
    double scale = 1.0;
    bool annotation = true;
};

class IPdfMaker
{
public:
    static constexpr const char* kSeamName = "IPdfMaker";
    static IPdfMaker& Substitute();
    virtual ~IPdfMaker() = default;
    virtual bool IsAvailable() const = 0;
    // The size question of the pictures put into the PDF; true on OK with the
    // choice.
    virtual bool AskImageSize(QWidget* parent, const QString& question, PdfImageSize& size) = 0;
    // Writes the PDF of the pictures; true when it ended with OK.
    virtual bool Convert(QWidget* parent, const QStringList& files, const std::vector<qint32>& itemNos,
        const QString& output, const PdfImageSize& size)
        = 0;
};

class ICardMaker
{
public:
    static constexpr const char* kSeamName = "ICardMaker";
    static ICardMaker& Substitute();
    virtual ~ICardMaker() = default;
    virtual bool IsAvailable() const = 0;
    // Runs the card maker; true when it ended with OK.
    virtual bool Run(QWidget* parent) = 0;
};

// The mail picture size: the long side, keeping the size, drawing annotations.
struct MailImageSize {
    int longSide = 640;
    bool keepSize = true;
    bool annotations = true;
};

class IMailImageSizeDialog
{
public:
    static constexpr const char* kSeamName = "IMailImageSizeDialog";
    static IMailImageSizeDialog& Substitute();
    virtual ~IMailImageSizeDialog() = default;
    virtual bool IsAvailable() const = 0;
    // Runs the dialog with the prompt; true on OK with the choice.
    virtual bool Run(QWidget* parent, const QString& prompt, MailImageSize& size) = 0;
};
