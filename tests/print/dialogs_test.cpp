// The dialogs the manual layout opens, driven alone: calendar style, start month
// and holidays, the comment of a comment box, and the layout's save name.
#include "browser/datapane/folderfixture.h"
#include "platform/text/cp932.h"
#include "print/control/vsprinter.h"
#include "print/dialog/dlgprint.h"
#include "print/dialogs/dlgcalendarstyle.h"
#include "print/dialogs/dlgholiday.h"
#include "print/dialogs/dlglayoutsave.h"
#include "print/dialogs/dlgprintcomment.h"
#include "print/holidays/japaneseholidays.h"
#include "store/exif/exiftext.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <exiv2/exiv2.hpp>

namespace {

// Drives the print dialogs' handlers directly, with no event loop: a test sets the frame's
// settings, calls Open to build a CDlgPrint from them, then constructs a child dialog on that
// CDlgPrint and calls its OnInitDialog before any other handler. Results are read back from the
// print dialog's Engine(), from the pages drawn into m_layoutControl, or from the message text
// that m_boxes recorded. Settings must be in place before Open, because the dialog is constructed
// from them. The layout name test needs no print dialog and works on files under the user data
// folder instead.
class PrintDialogsTest : public FolderDisplayTest
{
protected:
    // The items go into the member first and the dialog is built from that member. Members are
    // destroyed in reverse order, so the dialog goes before the list it was given.
    CDlgPrint& Open(std::vector<quint32> items)
    {
        m_items = std::move(items);
        m_dlg = std::make_unique<CDlgPrint>(m_frame->Settings(), m_items, m_frame.get());
        m_dlg->SampleControl()->PageSetup().SetOutputFileName(
            testsupport::MakeTempDir() + QStringLiteral("/x.pdf"));
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
        // compile in a function that returns a reference.
        EXPECT_TRUE(m_dlg->OnInitDialog());
        m_layoutControl.PageSetup().SetPaperSize(9);
        return *m_dlg;
    }
    std::vector<quint32> m_items;
    std::unique_ptr<CDlgPrint> m_dlg;
    // Separate from the print dialog's own SampleControl(), so its page count shows whether a
    // child dialog drew.
    CVSPrinter m_layoutControl;
};

TEST_F(PrintDialogsTest, CalendarStyleDrawsOnlyAfterAChange)
{
    m_frame->Settings().PrintPrnKind = PP_CALENDAR;
    Open({quint32(AddPictureRows(1).front().ItemNo)});
    CDlgCalendarStyle unchanged(*m_dlg, m_layoutControl, m_dlg.get());
    ASSERT_TRUE(unchanged.OnInitDialog());
    // OK with no choice touched must draw nothing, hence the page count of 0 below.
    unchanged.OnOK();
    EXPECT_EQ(m_layoutControl.PageCount(), 0);

    CDlgCalendarStyle dlg(*m_dlg, m_layoutControl, m_dlg.get());
    ASSERT_TRUE(dlg.OnInitDialog());
    // Changing the index already switches the sample shown, before OK. After OK this index, 4, is
    // found in PrintCalBCSel, and the 2 chosen in the other box in PrintCalStyle.
    dlg.GetDlgItem<QComboBox>(1403)->setCurrentIndex(4);
    EXPECT_EQ(dlg.m_nSampleShown, 419);
    dlg.GetDlgItem<QComboBox>(1396)->setCurrentIndex(2);
    dlg.OnOK();
    EXPECT_EQ(m_dlg->Engine().m_cal.PrintCalStyle, 2);
    EXPECT_EQ(m_dlg->Engine().m_cal.PrintCalBCSel, 4);
    EXPECT_EQ(m_layoutControl.PageCount(), 1);
    EXPECT_FALSE(m_layoutControl.PageOps(1).empty());
}

TEST_F(PrintDialogsTest, HolidaysAreAddedDeletedAndRestored)
{
    Open({1});
    bool changed = false;
    ASSERT_TRUE(LoadHolidayCsv(nullptr, m_dlg->Engine().m_holidays));
    // A copy, compared after Cancel to prove that both the addition and the deletion were undone.
    const HolidayList before = m_dlg->Engine().m_holidays;
    ASSERT_EQ(before, BuiltInHolidays());
    CDlgHoliday dlg(*m_dlg, m_layoutControl, changed, m_dlg.get());
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.Calendar()->setSelectedDate(QDate(2010, 5, 5));
    // 5 May is on the list already: adding it is refused until it is deleted.
    EXPECT_FALSE(dlg.GetDlgItem(1324)->isEnabled());
    dlg.Calendar()->setSelectedDate(QDate(2010, 5, 6));
    ASSERT_TRUE(dlg.GetDlgItem(1324)->isEnabled());
    // The handler is called directly, which would bypass a disabled button, so the button's state
    // is asserted separately above.
    dlg.OnAdd();
    EXPECT_TRUE(changed);
    // Month and day are padded with a space to two places: 6 May is "2010 5 6", 23 December
    // "20101223". The engine's list gets the new date at its end, while the dialog shows it in
    // date order.
    EXPECT_EQ(m_dlg->Engine().m_holidays.back(), QStringLiteral("2010 5 6"));
    QStringList lines;
    for (int i = 0; i < dlg.List()->count(); ++i)
        lines << dlg.List()->item(i)->text();
    const qsizetype at = lines.indexOf(QStringLiteral("2010年 5月 6日"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines[at - 1], QStringLiteral("2010年 5月 5日"));
    EXPECT_EQ(lines[at + 1], QStringLiteral("2010年 7月19日"));
    // Deleting the last line selects the new last line.
    const int last = dlg.List()->count() - 1;
    dlg.List()->setCurrentRow(last);
    // Taken before the delete, which removes this line from the list.
    const QString lastText = dlg.List()->item(last)->text();
    dlg.OnDelete();
    EXPECT_EQ(dlg.List()->currentRow(), last - 1);
    EXPECT_FALSE(m_dlg->Engine().m_holidays.contains(QStringLiteral("20101223")));
    EXPECT_EQ(lastText, QStringLiteral("2010年12月23日"));
    dlg.OnCancel();
    EXPECT_EQ(m_dlg->Engine().m_holidays, before);
}

// Next year's calendar can be chosen, and its holidays are listed.
TEST_F(PrintDialogsTest, TheYearsRunTenPastThisOne)
{
    // The year is stored as an offset from 2004, here 23, and the month counts from zero, so 2 is
    // March and the calendar opens on 1 March 2027.
    m_frame->Settings().PrintStartYear = 2027 - 2004;
    m_frame->Settings().PrintStartMonth = 2;
    Open({1});
    bool changed = false;
    CDlgHoliday dlg(*m_dlg, m_layoutControl, changed, m_dlg.get());
    ASSERT_TRUE(dlg.OnInitDialog());
    auto* years = dlg.GetDlgItem<QComboBox>(1410);
    EXPECT_EQ(years->itemText(years->count() - 1), QString::number(QDate::currentDate().year() + 10));
    EXPECT_EQ(years->currentText(), QStringLiteral("2027"));
    EXPECT_EQ(dlg.Calendar()->selectedDate(), QDate(2027, 3, 1));
    QStringList lines;
    for (int i = 0; i < dlg.List()->count(); ++i)
        lines << dlg.List()->item(i)->text();
    EXPECT_EQ(lines.size(), 17);
    // 21 March 2027 is a Sunday and a holiday, so the Monday after it is listed too.
    EXPECT_TRUE(lines.contains(QStringLiteral("2027年 3月22日")));
    EXPECT_TRUE(lines.contains(QStringLiteral("2027年 2月23日")));
}

TEST_F(PrintDialogsTest, TheStartMonthOutsideTheYearsIsClamped)
{
    // 2004 + 90 is 2094, beyond the last year offered: the year box has no selection, while the
    // calendar stops at the last day of its range.
    m_frame->Settings().PrintStartYear = 90;
    Open({1});
    bool changed = false;
    CDlgHoliday dlg(*m_dlg, m_layoutControl, changed, m_dlg.get());
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.GetDlgItem<QComboBox>(1410)->currentIndex(), -1);
    EXPECT_EQ(dlg.Calendar()->selectedDate(), QDate(LastCalendarYear(), 12, 31));
}

// A JPEG whose EXIF names its maker.
QByteArray JpegWithExif()
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG");
    // Drops the two-byte start marker, which is put back in front of the new segment at the end.
    body = body.mid(2);
    // An APP0 segment is removed so that the EXIF comes first. Its length field, high byte first,
    // counts itself but not the marker: bytes 00 10 mean 16, so 18 bytes go.
    if (body.startsWith("\xFF\xE0"))
        body = body.mid(2 + ((uchar(body[2]) << 8) | uchar(body[3])));
    Exiv2::ExifData ed;
    ed["Exif.Image.Make"] = "Orrinda test";
    ed["Exif.Photo.DateTimeOriginal"] = "2006:10:08 09:30:00";
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, ed);
    const QByteArray tiff(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
    QByteArray app1("\xFF\xE1", 2);
    // Counts the length field itself (2), the "Exif" header with its two zeros (6) and the data,
    // and must fit 16 bits. It is written high byte first although the data inside is
    // little-endian: 308 becomes 01 34.
    const int len = int(2 + 6 + tiff.size());
    app1.append(char((len >> 8) & 0xFF)).append(char(len & 0xFF)).append("Exif\0\0", 6).append(tiff);
    return QByteArray("\xFF\xD8", 2) + app1 + body;
}

TEST_F(PrintDialogsTest, ExifTextIsAppendedAndCutBetweenCharacters)
{
    const QString path = m_sources + QStringLiteral("/exif.jpg");
    ASSERT_TRUE(testsupport::WriteBytes(path, JpegWithExif()));
    const ItemData item = Import(path);
    QString exif;
    if (!FormatExifText(g_DesktopManager, 0, 0, item, exif, true))
        GTEST_SKIP() << "the album keeps no EXIF text for the item";
    // The byte offset of the EXIF text's first double-byte character.
    qsizetype offset = -1;
    // Adds up code page 932 bytes, not QChars: after three single-byte characters the offset is 3.
    // It stays -1 when no double-byte character turns up.
    for (qsizetype i = 0, bytes = 0; i < exif.size(); ++i) {
        const qsizetype n = cp932::byteLength(exif.mid(i, 1));
        if (n == 2) {
            offset = bytes;
            break;
        }
        bytes += n;
    }
    // The filler below is 247 - offset characters long, so a larger offset would make it negative.
    // With offset 20, 227 filler bytes, 2 for the line break and 20 of EXIF text make 249, and the
    // double-byte character comes next.
    if (offset < 0 || offset > 247)
        GTEST_SKIP() << "no double-byte character early in the EXIF text";
    m_frame->Settings().PrintPrnKind = PP_ALBUM;
    Open({quint32(item.ItemNo)});
    // Empty: the EXIF text without a line break before it.
    {
        CDlgPrintComment dlg(*m_dlg, 0, m_dlg.get());
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.OnAddExif();
        // The EXIF text's lines end in CR LF; the edit shows each as one line break.
        EXPECT_EQ(dlg.Edit()->toPlainText(),
            cp932::leftBytes(exif, 250).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // Cancel must leave the engine's comment empty although the edit already holds the EXIF
        // text.
        dlg.OnCancel();
        EXPECT_TRUE(m_dlg->Engine().m_comments[0].text.isEmpty());
    }
    // A comment and a line break that put a double-byte character at bytes 250
    // and 251: it would be cut in half, so the text ends after byte 249.
    m_dlg->Engine().m_comments[0].text = QString(247 - offset, u'a');
    CDlgPrintComment dlg(*m_dlg, 0, m_dlg.get());
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.OnAddExif();
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral("コメントの文字数が多すぎます。\n半角250文字、全角125文字までです。\nオーバーした文字"
                       "は切り捨てます。"));
    QString cut = cp932::leftBytes(QString(247 - offset, u'a') + QStringLiteral("\r\n") + exif, 250);
    // Proves that the cut really fell inside a character: 250 bytes were allowed and 249 fit. It
    // has to precede the next check, whose replace() shortens the string in place.
    EXPECT_EQ(cp932::byteLength(cut), 249);
    EXPECT_EQ(dlg.Edit()->toPlainText(), cut.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    dlg.OnOK();
    EXPECT_TRUE(m_dlg->Engine().m_comments[0].text.startsWith(QString(247 - offset, u'a')));
}

TEST_F(PrintDialogsTest, LayoutNamesAndTheirRefusals)
{
    const QString photos = g_UserDataDir + QStringLiteral("print/PictureLayout");
    ASSERT_TRUE(QDir().mkpath(photos));
    // Only the names matter: with layout1 and layout2 taken, the dialog proposes layout3.
    for (const char* n : {"layout1.csv", "layout2.csv"})
        ASSERT_TRUE(testsupport::WriteBytes(photos + u'/' + QLatin1String(n), "x"));
    CDlgLayoutSave dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.Edit()->text(), QStringLiteral("layout3"));
    // Mode 1 saves to the parent folder, which has no layout1 yet, so numbering starts again
    // there.
    dlg.OnMode(1);
    EXPECT_EQ(dlg.Edit()->text(), QStringLiteral("layout1"));
    EXPECT_EQ(dlg.m_strFolder, g_UserDataDir + QStringLiteral("print"));
    dlg.OnMode(0);
    dlg.Edit()->setText(QStringLiteral("a?b"));
    // A refused name shows the message and leaves m_strPath empty; the path is filled only once a
    // save is accepted.
    dlg.OnOK();
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("\"\\/:<>*?|の文字はファイル名には使用できません。"));
    EXPECT_TRUE(dlg.m_strPath.isEmpty());
    dlg.Edit()->setText(QString());
    dlg.OnOK();
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("ファイル名を入力してください。"));
    // No to overwriting keeps the dialog and the name.
    dlg.Edit()->setText(QStringLiteral("layout2"));
    // The answer is queued first because the question is asked inside OnOK.
    m_boxes.queueAnswer(IDNO);
    dlg.OnOK();
    EXPECT_EQ(
        m_boxes.lastText(), QStringLiteral("”layout2”はすでに存在します。上書きしてもよろしいですか？"));
    EXPECT_TRUE(dlg.m_strPath.isEmpty());
    EXPECT_EQ(dlg.Edit()->text(), QStringLiteral("layout2"));
    m_boxes.queueAnswer(IDYES);
    dlg.OnOK();
    EXPECT_EQ(dlg.m_strPath, photos + QStringLiteral("/layout2.csv"));
}

} // namespace
