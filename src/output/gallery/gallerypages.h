#pragma once
// The pages of an HTML gallery, line for line: the top page that forwards to the
// first index page, the index pages with their navigation and cells, and one
// page per entry. Pages are composed in memory and written in code page 932 with
// CR LF line ends; user text (title, comment, date) goes in as text, never as
// markup.
#include <QSaveFile>
#include <QString>
#include <QtGlobal>

// One page being written. "\n" in what is written ends a line (CR LF in the
// file). The file appears whole when the page is closed, or not at all.
class CGalleryPage
{
public:
    // false when the file cannot be created.
    bool Open(const QString& path);
    void Write(const QString& text) { m_text += text; }
    // false when the page could not be written out.
    bool Close();
    bool IsOpen() const { return m_file.isOpen(); }

private:
    QSaveFile m_file;
    QString m_text;
};

// "#RRGGBB" of a colour value with red in the lowest byte.
QString GalleryColor(quint32 colorRef);

// The design of one kind of page.
struct GalleryPageDesign {
    quint32 textColor = 0;
    quint32 backColor = 0x808080;
    bool useBackImage = false;
    int themeRow = 0;
};

// The top page; false when it cannot be created. topPageName is the top page's
// file name without its extension.
bool WriteTopPage(const QString& path, const QString& topPageName, const QString& title);

// Index page p of P: everything before the first row, and everything after the
// last.
void WriteIndexPageStart(
    CGalleryPage& page, int p, int pageCount, const QString& title, const GalleryPageDesign& design);
void WriteIndexPageEnd(CGalleryPage& page);

// One picture cell (with the number line in the index table layout).
void WriteIndexPictureCell(
    CGalleryPage& page, int entry, int width, int height, int movieKind, bool numberLine, int themeRow);
// One text cell: alignment 1 "left", anything else "right".
void WriteIndexTextCell(CGalleryPage& page, int entry, const QString& date, const QString& comment,
    int alignment, int movieKind, int themeRow);

// The gallery page of entry e of N, held by index page indexPage. 1 when written,
// 0 when it could not be created.
int WriteGalleryPage(const QString& galleryFolder, int entry, int entryCount, int indexPage, int movieKind,
    bool slideShow, int slideDelay, quint32 backColor, quint32 textColor, int movieSize, bool useBackImage,
    int themeRow);
