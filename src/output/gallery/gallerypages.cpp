/*
 * Builds the HTML text of a gallery's pages and writes each through a page object that collects
 * text in memory and encodes it once on closing. The top page and the gallery pages open and close
 * their own file, while the index functions append to a page the caller has opened and must close.
 * For an index page the start comes first, then the cells inside rows the caller supplies, then
 * the end. Pages find each other by number alone: three digits for index pages, four for entries,
 * both counted from 1, so these patterns must agree throughout.
 */
#include "output/gallery/gallerypages.h"

#include "output/gallery/gallerytables.h"
#include "platform/text/cp932.h"

namespace {

// The head element is left open so that each page can add its own title or refresh before closing
// it. The charset named here has to match the encoding used in Close.
const QString kHead
    = QStringLiteral("<html>\n<head>\n"
                     "\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=x-sjis\">\n"
                     "\t<meta name=\"Generator\" content=\"Orrindav.2.0\">\n");

// Links take the text colour, since %1 stands in both places. With a background image the chosen
// back colour is ignored and white lies beneath the image.
QString BodyLine(const GalleryPageDesign& d)
{
    const QString text = GalleryColor(d.textColor);
    if (d.useBackImage)
        return QStringLiteral("<body text=\"%1\" bgcolor=\"#FFFFFF\" link=\"%1\" background=%2>\n")
            .arg(text, QString::fromLatin1(GalleryThemeRow(d.themeRow).background));
    return QStringLiteral("<body text=\"%1\" bgcolor=\"%2\" link=\"%1\">\n")
        .arg(text, GalleryColor(d.backColor));
}

// The format must take exactly one int. Its width is a minimum: with "%04d", 7 gives "0007" and
// 12345 keeps all five digits.
QString Num(const char* format, int value)
{
    return QString::asprintf(format, value);
}

QString ButtonImage(const char* name)
{
    return QString::fromLatin1(name);
}

} // namespace

// Clearing the text drops whatever was written before opening, so Open has to come before the
// first Write.
bool CGalleryPage::Open(const QString& path)
{
    m_text.clear();
    m_file.setFileName(path);
    // A page that cannot be renamed into place (a folder in its way) is still
    // written directly, as any program would.
    m_file.setDirectWriteFallback(true);
    return m_file.open(QIODevice::WriteOnly);
}

// Nothing reaches the disk before this call; a page that is never closed loses its text. False
// also covers a page that was never opened.
bool CGalleryPage::Close()
{
    if (!m_file.isOpen())
        return false;
    // Lines end in CR LF; a line break inside user text too.
    QString text = m_text;
    // CR LF is folded to LF first; otherwise the next step would turn "a\r\nb" into "a\r\r\nb".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\n', QLatin1String("\r\n"));
    const QByteArray bytes = cp932::encode(text);
    // The count compared is that of encoded bytes, as a Japanese character takes two of them.
    // After a short write commit is skipped, so an incomplete page is not renamed into place.
    const bool ok = m_file.write(bytes) == bytes.size() && m_file.commit();
    m_text.clear();
    return ok;
}

// Red is taken from the low byte and blue from the third, so 0x336699 becomes "#996633". The top
// byte is ignored.
QString GalleryColor(quint32 c)
{
    return QString::asprintf("#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

bool WriteTopPage(const QString& path, const QString& topPageName, const QString& title)
{
    CGalleryPage page;
    if (!page.Open(path))
        return false;
    page.Write(kHead);
    // The name goes into a URL: percent-encoded so that "#", "%", "?" or a blank
    // still lead into the folder, then escaped for the attribute.
    page.Write(QStringLiteral("\t<meta http-equiv=\"Refresh\" content=\"0;URL=%1.files/index001.html\">\n")
                   .arg(GalleryHtmlText(GalleryUrlName(topPageName))));
    page.Write(QStringLiteral("\t<title>%1</title>\n").arg(GalleryHtmlText(title)));
    page.Write(QStringLiteral("</head>\n</html>\n"));
    return page.Close();
}

// Leaves the outer table, its cell and the inner table open; WriteIndexPageEnd closes them in the
// reverse order. Page p runs from 1 to pageCount.
void WriteIndexPageStart(
    CGalleryPage& page, int p, int pageCount, const QString& title, const GalleryPageDesign& design)
{
    const QString safeTitle = GalleryHtmlText(title);
    page.Write(kHead);
    page.Write(QStringLiteral("\t<title>%1</title>\n</head>\n").arg(safeTitle));
    page.Write(BodyLine(design));
    page.Write(QStringLiteral("<div align=\"center\">\n"
                              "\t<table width=\"100%\" height=\"100%\" border=\"0\" cellspacing=\"0\" "
                              "cellpadding=\"5\">\n"
                              "\t<tr>\n"
                              "\t<td align=\"center\">\n"));
    page.Write(QStringLiteral("\t<font color=\"%1\"><h2 align=\"center\">%2</h2></font>\n")
                   .arg(GalleryColor(design.textColor), safeTitle));
    // A single index page gets no navigation, as both buttons could only lead back to itself.
    if (pageCount > 1) {
        const GalleryTheme& theme = GalleryThemeRow(design.themeRow);
        const QString button = QStringLiteral("\t\t<a href=\"index%1.html\"><img src=\"%2\" width=\"37\" "
                                              "height=\"37\" alt=\"\" border=\"0\"></a>\n");
        page.Write(QStringLiteral("\t<div align=center>\n"));
        // The buttons wrap round: with 3 pages, page 1 leads back to index003 and page 3 leads on
        // to index001. The template is not changed by arg, so it serves for both buttons.
        page.Write(button.arg(Num("%03d", p > 1 ? p - 1 : pageCount), ButtonImage(theme.prevButton)));
        page.Write(button.arg(Num("%03d", p < pageCount ? p + 1 : 1), ButtonImage(theme.nextButton)));
        page.Write(QStringLiteral("\t\t<br>\n"));
        for (int k = 1; k <= pageCount; ++k) {
            if (k == p)
                page.Write(QString::asprintf(
                    "\t\t<font size=\"3\"><a href=\"index%03d.html\"><strong>%03d</strong></a></font>\n", k,
                    k));
            else
                page.Write(QString::asprintf(
                    "\t\t<font size=\"2\"><a href=\"index%03d.html\">%03d</a></font>\n", k, k));
            // Page numbers stand ten to a line, with no break after the last: 20 pages break once,
            // after 10, while 21 break after 10 and after 20.
            if (k % 10 == 0 && k < pageCount)
                page.Write(QStringLiteral("<br>"));
        }
        page.Write(QStringLiteral("\t</div>\n\t<p>\n"));
    }
    page.Write(QStringLiteral("\t<center><table cellspacing=\"0\" cellpadding=\"10\" border=\"0\">\n"));
}

void WriteIndexPageEnd(CGalleryPage& page)
{
    page.Write(QStringLiteral("\t</table></center>\n\t</td>\n\t</tr>\n\t</table>\n</body>\n</html>\n"));
}

// Writes one cell without any row tags. The picture name is the one WriteGalleryPicture uses for
// galleryFlag 0, and width and height should be the values it returned, so that the browser need
// not scale the picture.
void WriteIndexPictureCell(
    CGalleryPage& page, int entry, int width, int height, int /*movieKind*/, bool numberLine, int themeRow)
{
    page.Write(QStringLiteral("\t\t\t<td align=\"middle\" bgcolor=\"%1\"><a href=\"gallery%2.html\">\n")
                   .arg(QString::fromLatin1(GalleryThemeRow(themeRow).cellColor), Num("%04d", entry)));
    page.Write(
        QString::asprintf("\t\t\t\t<img src=\"index%04d.jpg\" width=\"%d\" height=\"%d\" border=\"0\">\n",
            entry, width, height));
    if (numberLine)
        page.Write(QString::asprintf(
            "\t\t\t\t<center><font size=\"2\"><strong>%04d</strong></font></center>\n", entry));
    page.Write(QStringLiteral("\t\t\t</a></td>\n"));
}

void WriteIndexTextCell(CGalleryPage& page, int entry, const QString& date, const QString& comment,
    int alignment, int /*movieKind*/, int themeRow)
{
    page.Write(QStringLiteral("\t\t\t<td align=\"%1\" bgcolor=\"%2\"><a href=\"gallery%3.html\">\n")
                   .arg(alignment == 1 ? QStringLiteral("left") : QStringLiteral("right"),
                       QString::fromLatin1(GalleryThemeRow(themeRow).cellColor), Num("%04d", entry)));
    // All three texts go in through a single arg call. With chained calls, a "%1" typed into the
    // comment could be taken for a placeholder and be replaced by the date.
    page.Write(QStringLiteral("\t\t\t\t<font size=\"2\">%1</a><br>%2<br>%3</font></td>\n")
                   .arg(Num("%04d", entry), GalleryHtmlText(comment), GalleryHtmlText(date)));
}

// Entry e runs from 1 to n. A movieKind of 0 means a picture; other kinds embed the copied video.
// A failure on closing gives 0 just as one on opening does.
int WriteGalleryPage(const QString& galleryFolder, int e, int n, int indexPage, int movieKind, bool slideShow,
    int slideDelay, quint32 backColor, quint32 textColor, int movieSize, bool useBackImage, int themeRow)
{
    CGalleryPage page;
    if (!page.Open(galleryFolder + QString::asprintf("/gallery%04d.html", e)))
        return 0;
    const GalleryTheme& theme = GalleryThemeRow(themeRow);
    const QString cell = QString::fromLatin1(theme.cellColor);
    // The last entry gets no refresh, so the show ends there, although its next button still wraps
    // to entry 1.
    if (slideShow && e < n)
        page.Write(QString::asprintf(
            "<meta http-equiv=\"Refresh\" content=\"%d;url=gallery%04d.html\">\n", slideDelay, e + 1));
    page.Write(kHead);
    page.Write(QString::asprintf("\t<title>gallery%04d</title>\n</head>\n", e));
    // The design takes the text colour before the back colour, the reverse of this function's
    // parameters. Both are quint32, so a mix-up would compile unnoticed.
    page.Write(BodyLine(GalleryPageDesign{textColor, backColor, useBackImage, themeRow}));
    page.Write(QStringLiteral("\t<table width=\"100%\" height=\"100%\" border=\"0\" cellspacing=\"0\" "
                              "cellpadding=\"5\">\n"
                              "\t<tr>\n"
                              "\t<td align=\"center\">\n"
                              "\t<table cellspacing=\"0\" cellpadding=\"10\" border=\"0\">\n"
                              "\t<tr>\n"));
    page.Write(QStringLiteral("\t\t<td colspan=\"3\" align=\"center\"><font size=\"3\">%1／%2</font></td>\n")
                   .arg(Num("%04d", e), Num("%04d", n)));
    page.Write(QStringLiteral("\t</tr>\n\t<tr>\n"));
    const QString button = QStringLiteral("\t<td><a href=\"gallery%1.html\"><img src=\"%2\" width=\"37\" "
                                          "height=\"37\" alt=\"\" border=\"0\"></a></td>\n");
    // Wraps as on the index pages: entry 1 leads back to entry n, and further down entry n leads
    // on to entry 1.
    page.Write(button.arg(Num("%04d", e > 1 ? e - 1 : n), ButtonImage(theme.prevButton)));
    page.Write(QStringLiteral("\t<td>\n\t\t<table cellspacing=\"0\" cellpadding=\"10\" border=\"0\">\n"));
    if (slideShow) {
        page.Write(QStringLiteral("\t\t<td>\n"));
        if (e < n) {
            page.Write(QStringLiteral(
                "\t\t<center>スライドショーを上映しています。%1秒後に次の画像に移ります。</center>\n")
                           .arg(slideDelay));
            // The index page carries no refresh, so following this link stops the show.
            page.Write(QStringLiteral("\t\t<center>中止するには<a "
                                      "href=\"index%1.html\">ここ</a>をクリックしてください。</center>\n")
                           .arg(Num("%03d", indexPage)));
        } else {
            page.Write(QStringLiteral("\t\t<center>スライドショーを終了しました。</center>\n"));
            page.Write(QStringLiteral("\t\t<center>最初から観るには<a href=\"gallery0001.html\">ここ</a>を"
                                      "クリックしてください。</center>\n"));
        }
        page.Write(QStringLiteral("\t\t</td>\n"));
    }
    // Pictures are shown at the size of their file. A video gets movieSize as both height and
    // width, since %3 occurs twice: 320 gives a 320 by 320 area. Its name must match the one
    // CopyGalleryMovie builds from the same entry and kind.
    const QString media = movieKind == 0
        ? QString::asprintf("<img border=\"1\" src=\"gallery%04d.jpg\">", e)
        : QStringLiteral("<embed src=\"gallery%1%2\" height=\"%3\" width=\"%3\" autostart=true>")
              .arg(Num("%04d", e), MovieKindExtension(movieKind))
              .arg(movieSize);
    page.Write(QStringLiteral("\t\t<tr>\n\t\t\t<td align=\"center\" bgcolor=\"%1\">%2</td>\n"
                              "\t\t</tr>\n\t\t</table>\n\t</td>\n")
                   .arg(cell, media));
    page.Write(button.arg(Num("%04d", e < n ? e + 1 : 1), ButtonImage(theme.nextButton)));
    page.Write(QStringLiteral("\t</tr>\n\t<tr>\n"));
    page.Write(
        QStringLiteral("\t\t<td colspan=\"3\" align=\"center\"><a href=\"index%1.html\"><img src=\"%2\" "
                       "width=\"138\" height=\"28\" alt=\"\" border=\"0\"></a></td>\n")
            .arg(Num("%03d", indexPage), ButtonImage(theme.indexButton)));
    page.Write(QStringLiteral("\t</tr>\n\t</table>\n\t</td>\n\t</tr>\n\t</table>\n</body>\n</html>\n"));
    return page.Close() ? 1 : 0;
}
