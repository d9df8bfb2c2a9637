// The print layout files alone: what is written, what reads back, what is
// refused, and which files the load dialog lists.
#include "platform/text/cp932.h"
#include "print/dialogs/dlglayoutload.h"
#include "print/layoutfile/printlayoutfile.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// A sample layout is written as a CSV file in code page 932, read back and compared, first whole
// and then with single values spoilt. AlbumLayout gives the good layout that the photos tests
// start from, and each test writes into its own temporary folder. Writing answers with an empty
// string or an error text, reading with a status, and the caller's layout is filled only when the
// status is Ok. The sheet's edge goes into both calls, because stored positions depend on it. The
// last test runs the load dialog over a folder of such files.
PrintLayoutFile AlbumLayout()
{
    PrintLayoutFile f;
    f.kind = LFK_PHOTOS_AND_LAYOUT;
    f.rows = 6;
    f.cols = 1;
    f.pattern = 1;
    f.orientation = 0;
    f.paperSize = 9;
    f.dbPath = QStringLiteral("/home/u/アルバム/QF_desktop.mdb");
    f.settings.PrintHeaderText = QStringLiteral("旅行");
    f.settings.PrintFontSize = 14;
    f.settings.PrintHFontColor = 0x123456;
    f.settings.PrintMarginSpace = 3;
    f.settings.PrintStartPage = 7;
    // A row holds left, top, width, height, kind (0 picture, 1 comment) and item number, so each
    // item has two rows here. 4200.5 sends a fraction through the file's four decimals.
    f.parts = {{1000, 2000, 3000, 2250, 0, 11}, {4200.5, 2000, 5000, 2250, 1, 11},
        {1000, 5000, 3000, 2250, 0, 12}, {4200, 5000, 5000, 2250, 1, 12}};
    f.itemNos = {11, 12};
    return f;
}

QList<QByteArray> Lines(const QString& path)
{
    // Only the line feed is removed, so the carriage return stays on the line and callers trim it.
    // A quoted text with a line break would be split too, so this serves files without one.
    return testsupport::ReadBytes(path).split('\n');
}

class LayoutFileTest : public ::testing::Test
{
protected:
    QString m_dir = testsupport::MakeTempDir(QStringLiteral("layouts"));
    QString Path(const QString& name) const { return m_dir + u'/' + name; }
    testsupport::MessageRecorder m_boxes;
};

TEST_F(LayoutFileTest, APhotosFileHoldsThePageValuesAfterThePathAndReadsBackWhole)
{
    const PrintLayoutFile f = AlbumLayout();
    const QString path = Path(QStringLiteral("a.csv"));
    ASSERT_EQ(WritePrintLayoutFile(path, f, 30, 40), QString());
    const QList<QByteArray> lines = Lines(path);
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("DBPath,PaperSize,Orientation,Tate,Yoko,PrnKind,TextBackColor"));
    const QList<QByteArray> values = lines[1].trimmed().split(',');
    // Path, paper, orientation, rows, columns and pattern word come first and the 43 settings
    // follow: 6 + 43 = 49. Splitting at each comma works because no text of this layout contains
    // one.
    ASSERT_EQ(values.size(), 49);
    EXPECT_EQ(cp932::decode(values[0]), f.dbPath);
    EXPECT_EQ(values.mid(1, 5), (QList<QByteArray>{"9", "0", "6", "1", "LIST"}));
    EXPECT_TRUE(lines[1].endsWith("\r"));
    // Positions are stored one millimetre less and moved by the sheet's edge.
    EXPECT_EQ(lines[3].trimmed(), QByteArray("973.3000,1983.3000,3000.0000,2250.0000,IMAGE,11"));

    PrintLayoutFile back;
    // Reading takes the same sheet edge as writing, or the parts would shift. A left of 1000 is
    // written as 1000 - 56.7 + 30 = 973.3 and comes back as 973.3 + 56.7 - 30 = 1000.
    ASSERT_EQ(ReadPrintLayoutFile(path, LFK_PHOTOS_AND_LAYOUT, 30, 40, &back), LayoutReadStatus::Ok);
    EXPECT_EQ(back.dbPath, f.dbPath);
    EXPECT_EQ(back.rows, 6);
    EXPECT_EQ(back.cols, 1);
    EXPECT_EQ(back.pattern, 1);
    EXPECT_EQ(back.paperSize, 9);
    EXPECT_EQ(back.itemNos, f.itemNos);
    ASSERT_EQ(back.parts.size(), f.parts.size());
    for (size_t i = 0; i < f.parts.size(); ++i) {
        EXPECT_NEAR(back.parts[i].left, f.parts[i].left, 0.01);
        EXPECT_NEAR(back.parts[i].top, f.parts[i].top, 0.01);
        EXPECT_NEAR(back.parts[i].width, f.parts[i].width, 0.01);
        EXPECT_EQ(back.parts[i].kind, f.parts[i].kind);
    }
    // All 43 settings of the file come back.
    EXPECT_EQ(LayoutFileSettingCount(), 43);
    MainFrameSettings applied;
    ApplyLayoutFileSettings(back, applied);
    MainFrameSettings expected;
    ApplyLayoutFileSettings(f, expected);
    // Both objects start from default settings, one filled from the file and one from the layout
    // in memory, so equality covers the settings the file carries as well as those it must leave
    // alone.
    EXPECT_EQ(applied, expected);
    EXPECT_EQ(applied.PrintHeaderText, QStringLiteral("旅行"));
    EXPECT_EQ(applied.PrintHFontColor, 0x123456);
    EXPECT_EQ(applied.PrintStartPage, 7);
}

TEST_F(LayoutFileTest, TextsWithCommasAndLineBreaksAreQuotedAndOldUnquotedFilesReadTheSame)
{
    PrintLayoutFile f = AlbumLayout();
    f.settings.PrintHeaderText = QStringLiteral("a,b\r\n\"c\"");
    const QString path = Path(QStringLiteral("q.csv"));
    ASSERT_EQ(WritePrintLayoutFile(path, f, 0, 0), QString());
    PrintLayoutFile back;
    ASSERT_EQ(ReadPrintLayoutFile(path, LFK_PHOTOS_AND_LAYOUT, 0, 0, &back), LayoutReadStatus::Ok);
    EXPECT_EQ(back.settings.PrintHeaderText, f.settings.PrintHeaderText);
    EXPECT_EQ(back.parts.size(), 4u);

    // A layout-only file as files were always written: no quotes anywhere.
    const QByteArray plain = cp932::encode(QStringLiteral("行数,列数,印刷形式,用紙方向,用紙\r\n"
                                                          "4,6,INDEX,1,9\r\n"
                                                          "X座標,Y座標,幅,高さ,アイテムの種類\r\n"
                                                          "-12.5000,0.0000,1500.2500,1000.0000,IMAGE\r\n"
                                                          ",,1,1,TEXT\r\n"));
    const QString old = Path(QStringLiteral("old.csv"));
    ASSERT_TRUE(testsupport::WriteBytes(old, plain));
    PrintLayoutFile o;
    ASSERT_EQ(ReadPrintLayoutFile(old, LFK_LAYOUT_ONLY, 0, 0, &o), LayoutReadStatus::Ok);
    EXPECT_EQ(o.rows, 4);
    EXPECT_EQ(o.cols, 6);
    EXPECT_EQ(o.pattern, 0);
    EXPECT_EQ(o.orientation, 1);
    ASSERT_EQ(o.parts.size(), 2u);
    // With a sheet edge of 0 only the millimetre is added back: -12.5 + 56.7 = 44.2. A negative
    // stored position is therefore valid.
    EXPECT_NEAR(o.parts[0].left, -12.5 + 56.7, 1e-3);
    EXPECT_NEAR(o.parts[0].width, 1500.25, 1e-3);
    // An empty number field reads as 0.
    EXPECT_NEAR(o.parts[1].left, 56.7, 1e-3);
    EXPECT_EQ(o.parts[1].kind, 1);

    // Written again, the same layout gives the Part's own bytes.
    PrintLayoutFile again = o;
    for (LayoutPartRow& r : again.parts)
        r.kind = r.kind; // unchanged
    const QString rewritten = Path(QStringLiteral("again.csv"));
    // Numbers are written with four decimals, so the empty X and Y fields, read as 0, come out as
    // 0.0000 and the size 1 as 1.0000.
    ASSERT_EQ(WritePrintLayoutFile(rewritten, again, 0, 0), QString());
    EXPECT_EQ(testsupport::ReadBytes(rewritten),
        cp932::encode(QStringLiteral("行数,列数,印刷形式,用紙方向,用紙\r\n"
                                     "4,6,INDEX,1,9\r\n"
                                     "X座標,Y座標,幅,高さ,アイテムの種類\r\n"
                                     "-12.5000,0.0000,1500.2500,1000.0000,IMAGE\r\n"
                                     "0.0000,0.0000,1.0000,1.0000,TEXT\r\n")));
}

TEST_F(LayoutFileTest, LongFieldsAreKeptAndTextsOutsideCodePage932FailTheWriteLeavingTheOldFile)
{
    PrintLayoutFile f = AlbumLayout();
    // A database path as long as Linux allows: past the old 256-byte cut.
    f.dbPath = QStringLiteral("/") + QString(4000, u'd') + QStringLiteral("/QF_desktop.mdb");
    // Each of these characters takes two bytes in code page 932, so the field is 20000 bytes long
    // in the file.
    f.settings.PrintHeaderText = QString(10000, u'あ');
    const QString path = Path(QStringLiteral("long.csv"));
    ASSERT_EQ(WritePrintLayoutFile(path, f, 0, 0), QString());
    PrintLayoutFile back;
    ASSERT_EQ(ReadPrintLayoutFile(path, LFK_PHOTOS_AND_LAYOUT, 0, 0, &back), LayoutReadStatus::Ok);
    EXPECT_EQ(back.dbPath, f.dbPath);
    EXPECT_EQ(back.settings.PrintHeaderText, f.settings.PrintHeaderText);

    const QByteArray before = testsupport::ReadBytes(path);
    PrintLayoutFile bad = AlbumLayout();
    bad.settings.PrintHeaderText = QStringLiteral("emoji 😀");
    // The emoji has no code in page 932. The write has to fail without touching the target: an old
    // file keeps its bytes, and where there was no file none is left behind. A folder that does
    // not exist gives a different message, although the layout itself is valid.
    EXPECT_EQ(WritePrintLayoutFile(path, bad, 0, 0), kLayoutWriteError);
    EXPECT_EQ(testsupport::ReadBytes(path), before);
    const QString fresh = Path(QStringLiteral("fresh.csv"));
    EXPECT_EQ(WritePrintLayoutFile(fresh, bad, 0, 0), kLayoutWriteError);
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(WritePrintLayoutFile(Path(QStringLiteral("no/such/folder.csv")), f, 0, 0), kLayoutSaveFailed);
}

TEST_F(LayoutFileTest, TheReaderRefusesWhatItCannotTake)
{
    const QString head = QStringLiteral("行数,列数,印刷形式,用紙方向,用紙\r\n");
    const QString partKeys = QStringLiteral("X座標,Y座標,幅,高さ,アイテムの種類\r\n");
    const QString row = QStringLiteral("0,0,100,100,IMAGE\r\n");
    // Each text departs from a valid file in one place. 300 nines are still a finite double, about
    // 1e300, so turning them into a number can succeed and something more than the conversion has
    // to refuse them.
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"six value fields", head + QStringLiteral("4,6,INDEX,0,9,1\r\n") + partKeys + row},
        {"a kind word of other case",
            head + QStringLiteral("4,6,INDEX,0,9\r\n") + partKeys + QStringLiteral("0,0,100,100,Image\r\n")},
        {"a four-field row",
            head + QStringLiteral("4,6,INDEX,0,9\r\n") + partKeys + QStringLiteral("0,0,100,100\r\n")},
        {"a blank inside a number", head + QStringLiteral("1 5,6,INDEX,0,9\r\n") + partKeys + row},
        {"no rows", head + QStringLiteral("0,6,INDEX,0,9\r\n") + partKeys + row},
        {"eleven columns", head + QStringLiteral("4,11,INDEX,0,9\r\n") + partKeys + row},
        {"a pattern word", head + QStringLiteral("4,6,CALENDAR,0,9\r\n") + partKeys + row},
        {"an orientation of 2", head + QStringLiteral("4,6,LIST,2,9\r\n") + partKeys + row},
        {"a 300-digit X",
            head + QStringLiteral("4,6,INDEX,0,9\r\n") + partKeys + QString(300, u'9')
                + QStringLiteral(",0,100,100,IMAGE\r\n")},
        {"a seventh field",
            head + QStringLiteral("4,6,INDEX,0,9\r\n") + partKeys
                + QStringLiteral("0,0,100,100,IMAGE,1,2\r\n")},
        {"a part far off any sheet",
            head + QStringLiteral("4,6,INDEX,0,9\r\n") + partKeys
                + QStringLiteral("-100000,-100000,100,100,IMAGE\r\n")},
        {"a part of negative size",
            head + QStringLiteral("4,6,INDEX,0,9\r\n") + partKeys + QStringLiteral("0,0,-5,-5,IMAGE\r\n")},
        {"a part without width",
            head + QStringLiteral("4,6,INDEX,0,9\r\n") + partKeys + QStringLiteral("0,0,0,100,TEXT\r\n")},
        {"a part larger than any sheet",
            head + QStringLiteral("4,6,INDEX,0,9\r\n") + partKeys
                + QStringLiteral("0,0,100,900000,IMAGE\r\n")},
        {"a value record cut short", head + QStringLiteral("4,6,INDEX\r\n")},
        {"no value record", head},
    };
    for (const auto& c : cases) {
        const QString path = Path(QStringLiteral("bad.csv"));
        ASSERT_TRUE(testsupport::WriteBytes(path, cp932::encode(c.text)));
        PrintLayoutFile out;
        // No file can give -7, since rows below 1 are refused. Finding it afterwards shows that a
        // refused file leaves the caller's layout untouched.
        out.rows = -7;
        EXPECT_EQ(ReadPrintLayoutFile(path, LFK_LAYOUT_ONLY, 0, 0, &out), LayoutReadStatus::Invalid)
            << c.what;
        EXPECT_EQ(out.rows, -7) << c.what;
    }

    // Photos files: each value checked against what it may be.
    const QString good = Path(QStringLiteral("good.csv"));
    ASSERT_EQ(WritePrintLayoutFile(good, AlbumLayout(), 0, 0), QString());
    const QList<QByteArray> lines = Lines(good);
    // Fields count as in the header line: 4 is the rows, where 0 is refused as in a layout-only
    // file, and 7 is TextBackColor, where -1 is refused.
    const struct {
        int field; // 1-based
        QByteArray value;
    } values[] = {{4, "0"}, {9, "-5"}, {10, "1001"}, {11, "2"}, {14, "256"}, {16, "16777216"}, {18, "3"},
        {8, "9"}, {30, "10000"}, {42, "1000"}, {46, "-1"}, {47, "1000"}, {49, "2"}, {7, "-1"}};
    for (const auto& v : values) {
        QList<QByteArray> fields = lines[1].trimmed().split(',');
        fields[v.field - 1] = v.value;
        // Each round starts from a copy of the good lines, so the changes do not add up. The
        // carriage return is put back because trimming took it off, which leaves one field as the
        // only difference.
        QList<QByteArray> all = lines;
        all[1] = fields.join(',') + "\r";
        const QString path = Path(QStringLiteral("badvalue.csv"));
        ASSERT_TRUE(testsupport::WriteBytes(path, all.join('\n')));
        PrintLayoutFile out;
        EXPECT_EQ(ReadPrintLayoutFile(path, LFK_PHOTOS_AND_LAYOUT, 0, 0, &out), LayoutReadStatus::Invalid)
            << "field " << v.field << " = " << v.value.constData();
    }
    // The file cut inside its value record.
    const QByteArray whole = testsupport::ReadBytes(good);
    const QString cut = Path(QStringLiteral("cut.csv"));
    // This keeps the header line, its line feed and the first 79 bytes of the values.
    ASSERT_TRUE(testsupport::WriteBytes(cut, whole.left(whole.indexOf('\n') + 80)));
    PrintLayoutFile out;
    EXPECT_EQ(ReadPrintLayoutFile(cut, LFK_PHOTOS_AND_LAYOUT, 0, 0, &out), LayoutReadStatus::Invalid);
    EXPECT_EQ(ReadPrintLayoutFile(Path(QStringLiteral("missing.csv")), LFK_LAYOUT_ONLY, 0, 0, &out),
        LayoutReadStatus::OpenFailed);
}

TEST_F(LayoutFileTest, TheLoadDialogListsCsvFilesOfEitherKindAndDeletesThem)
{
    const QString sub = Path(QStringLiteral("PictureLayout"));
    ASSERT_TRUE(QDir().mkpath(sub));
    // Layout-only files lie in the folder itself and photos files in PictureLayout below it. With
    // two values these files are too short to be loaded, yet the list takes them because it goes
    // by the first field.
    const QByteArray layoutOnly = cp932::encode(QStringLiteral("行数,列数\r\n4,6\r\n"));
    ASSERT_TRUE(testsupport::WriteBytes(Path(QStringLiteral("b.csv")), layoutOnly));
    ASSERT_TRUE(testsupport::WriteBytes(Path(QStringLiteral("a.csv")), layoutOnly));
    ASSERT_TRUE(testsupport::WriteBytes(Path(QStringLiteral("C.CSV")), layoutOnly));
    ASSERT_TRUE(testsupport::WriteBytes(Path(QStringLiteral("other.csv")), "name,x\r\n"));
    // a.csv and b.csv count; C.CSV drops out for its upper-case ending and other.csv for its first
    // field.
    EXPECT_EQ(ListLayoutFiles(m_dir).size(), 2);

    // Only layout-only files: the dialog opens on them, the other kind disabled.
    {
        CDlgLayoutLoad dlg(m_dir);
        ASSERT_TRUE(dlg.OnInitDialog());
        EXPECT_EQ(dlg.m_nMode, 1);
        EXPECT_FALSE(dlg.GetDlgItem<QRadioButton>(1204)->isEnabled());
        EXPECT_TRUE(dlg.GetDlgItem<QRadioButton>(1205)->isChecked());
        // The entries are in order of name and without the ending, so a comes first although b was
        // written before it, and OnOK takes that first entry.
        ASSERT_EQ(dlg.Combo()->count(), 2);
        EXPECT_EQ(dlg.Combo()->itemText(0), QStringLiteral("a"));
        EXPECT_EQ(dlg.Combo()->itemText(1), QStringLiteral("b"));
        dlg.OnOK();
        EXPECT_EQ(dlg.m_strPath, Path(QStringLiteral("a.csv")));
    }

    // A layout-only file in the photos folder is listed there (its first field
    // qualifies) and opens the dialog on the photos.
    ASSERT_TRUE(QFile::copy(Path(QStringLiteral("a.csv")), sub + QStringLiteral("/copied.csv")));
    {
        CDlgLayoutLoad dlg(m_dir);
        ASSERT_TRUE(dlg.OnInitDialog());
        EXPECT_EQ(dlg.m_nMode, 0);
        EXPECT_TRUE(dlg.GetDlgItem<QRadioButton>(1205)->isEnabled());
        EXPECT_EQ(dlg.Combo()->currentText(), QStringLiteral("copied"));
        dlg.OnLayoutOnly();
        EXPECT_EQ(dlg.Combo()->count(), 2);
        dlg.OnPhotosAndLayout();
        // Deleting needs a yes; the last file of both kinds ends the dialog.
        m_boxes.queueAnswer(IDNO);
        dlg.OnDeleteFile();
        EXPECT_TRUE(QFile::exists(sub + QStringLiteral("/copied.csv")));
        m_boxes.queueAnswer(IDYES);
        dlg.OnDeleteFile();
        EXPECT_FALSE(QFile::exists(sub + QStringLiteral("/copied.csv")));
        // The photos list is empty now, but the dialog stays open because two layout-only files
        // remain. Deleting those empties both lists, and the dialog ends as rejected with no path.
        // C.CSV and other.csv are still in the folder and do not count.
        EXPECT_EQ(dlg.Combo()->count(), 0);
        dlg.OnLayoutOnly();
        for (int i = 0; i < 2; ++i) {
            m_boxes.queueAnswer(IDYES);
            dlg.OnDeleteFile();
        }
        EXPECT_EQ(m_boxes.lastText(),
            QStringLiteral("レイアウト読込を行うことができるレイアウトがありません。\nレイアウト読込処理を終"
                           "了します。"));
        EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
        EXPECT_TRUE(dlg.m_strPath.isEmpty());
    }
    CDlgLayoutLoad none(m_dir);
    EXPECT_FALSE(none.OnInitDialog());
}

} // namespace
