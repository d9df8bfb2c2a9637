// Handing items on and starting features from the data pane: launcher programs
// through a test program that records its arguments and folder, mail through a
// fake "xdg-email" on PATH, and the features through recording stand-ins.
#include "browser/datapane/folderfixture.h"
#include "browser/launch/featurefakes.h"
#include "browser/launch/similartargets.h"
#include "browser/mainview/recordingviewer.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/externalrequests.h"
#include "shell/mainframe/launchertable.h"
#include "shell/requests/requestbusy.h"

#include <QDirIterator>
#include <QImageReader>

namespace {

using testsupport::MakeTempDir;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Drives the data pane's commands against real child processes and in-memory fakes, then checks
// what each one received. Two shell scripts write a file per start into m_runs, and Runs polls
// that folder and turns the files back into argument lists. A typical test adds items with their
// files, shows the top folder with a selection, puts flags into launcher row 1, issues the command
// and compares the records and message boxes. The environment variables and g_bRequestBusy belong
// to the whole process, so TearDown puts them back. The folder and date matching of
// CSimilarTargets is tested without the fixture.
class LaunchTest : public FolderDisplayTest
{
protected:
    // Installs the fakes and writes the two scripts before PATH is changed, so a mail command
    // started by a test finds the fake xdg-email first.
    void BeforeFrame() override
    {
        m_fakes = std::make_unique<ScopedSeams>(SeamSet()
                                                    .set<IViewerFactory>(&m_viewers)
                                                    .set<IHtmlAlbumMaker>(&m_html)
                                                    .set<ISimilarSearch>(&m_search)
                                                    .set<IMakerDialogs>(&m_makers)
                                                    .set<IMailImageSizeDialog>(&m_mailSize));
        // Read before PATH is replaced below, since TearDown restores exactly this value.
        m_savedPath = qgetenv("PATH");
        m_bin = MakeTempDir(QStringLiteral("bin"));
        m_runs = MakeTempDir(QStringLiteral("runs"));
        // The scripts learn the output folder only through this inherited variable, so it has to
        // be set before any program is started.
        qputenv("ORRINDA_TEST_RUNS", QFile::encodeName(m_runs));
        // Each start writes its folder and arguments, each ended by a NUL, into
        // a file of its own that appears whole.
        m_program = m_bin + QStringLiteral("/recorder");
        // printf repeats its format for each argument, so a start in /bin1 with a and b writes
        // "/bin1", "a" and "b", each followed by a NUL. The shell's process number in "$$" keeps
        // starts that run side by side apart.
        ASSERT_TRUE(WriteBytes(m_program,
            "#!/bin/sh\n"
            "out=\"$ORRINDA_TEST_RUNS/run.$$\"\n"
            "printf '%s\\0' \"$PWD\" \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n"));
        // Records the arguments alone, without the folder, under the prefix "mail". Mail records
        // therefore begin at index 0 with an argument, while "run" records begin with the folder.
        ASSERT_TRUE(WriteBytes(m_bin + QStringLiteral("/xdg-email"),
            "#!/bin/sh\n"
            "printf '%s\\0' \"$@\" > \"$ORRINDA_TEST_RUNS/mail.part\" && mv \"$ORRINDA_TEST_RUNS/mail.part\" "
            "\"$ORRINDA_TEST_RUNS/mail.$$\"\n"));
        // The files are written without an execute bit, and neither script could be started
        // without it.
        for (const QString& p : {m_program, m_bin + QStringLiteral("/xdg-email")})
            ASSERT_TRUE(QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The system folders stay behind the test folder because the scripts themselves need mv
        // from them.
        qputenv("PATH", QFile::encodeName(m_bin) + ":/usr/bin:/bin");
    }
    // Undoes the changes that would outlive this test, so that the next one does not inherit the
    // script folder or a busy flag.
    void TearDown() override
    {
        qputenv("PATH", m_savedPath);
        qunsetenv("ORRINDA_TEST_RUNS");
        g_bRequestBusy = 0;
        FolderDisplayTest::TearDown();
    }

    // An item of the album's top folder with its file.
    ItemData AddItem(const QString& title, const QString& ext, int type, const QByteArray& bytes)
    {
        // The file goes to the same path that AlbumFile builds from title and extension, so two
        // items in one test need different names.
        EXPECT_TRUE(WriteBytes(m_albumDir + u'/' + title + u'.' + ext, bytes));
        ItemData item;
        item.Title = title;
        item.Ext = ext;
        item.ItemType = type;
        item.FolderNo = m_root.FolderNo;
        EXPECT_TRUE(db().AddItem(item));
        return item;
    }
    // Encodes a one-colour image in memory and stores it as an item. The dimensions are what the
    // tests compare later, so the content does not matter.
    ItemData AddPicture(const QString& title, int w, int h, const char* format = "JPEG")
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(QColor(30, 140, 90));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(img.save(&buffer, format));
        // The extension follows the format: "JPEG" becomes "jpg", and other names are just
        // lower-cased, so "BMP" gives "bmp".
        return AddItem(title,
            QString::fromLatin1(format).toLower() == u"jpeg" ? QStringLiteral("jpg")
                                                             : QString::fromLatin1(format).toLower(),
            IT_PICTURE, bytes);
    }
    // Shows the top folder afresh and then marks the given items, so an earlier selection does not
    // carry over. A missing item ends this helper through ASSERT_GE but not the calling test,
    // which would go on with a partial selection.
    void Select(const std::vector<qint32>& itemNos)
    {
        Show(m_root);
        for (qint32 no : itemNos) {
            const int i = IndexOf(no);
            ASSERT_GE(i, 0);
            thumbs().Cell(i)->SetSelected(true);
        }
    }
    // Fills row 1, the row the tests pass to SendItemsToApplication. As the tests show, 0x2
    // refuses several files, 0x4 starts once per file and 0x8 starts once for all. 0x100 hands on
    // the album's own files, 0x200 hands pictures on as BMP copies. Negative values choose
    // built-in destinations instead of a program.
    void SetRow(int flags)
    {
        m_frame->Launchers().m_launcherNames[1] = QStringLiteral("recorder");
        m_frame->Launchers().m_launcherPaths[1] = m_program;
        m_frame->Launchers().m_launcherKinds[1] = flags;
    }
    // The recorded starts (folder first, then the arguments), waiting for count.
    std::vector<QStringList> Runs(const QString& prefix, size_t count)
    {
        std::vector<QStringList> runs;
        // Rereads the whole folder at each poll and starts from an empty list, so a file seen in
        // two polls is still counted once.
        auto collect = [&] {
            runs.clear();
            QDirIterator it(m_runs, {prefix + QStringLiteral(".*")}, QDir::Files);
            while (it.hasNext()) {
                const QString file = it.next();
                // The name filter also matches files still being written, such as "run.12.part",
                // and these may hold only half of the arguments.
                if (file.endsWith(QStringLiteral(".part")))
                    continue;
                QStringList fields;
                for (const QByteArray& f : ReadBytes(file).split('\0'))
                    fields << QString::fromUtf8(f);
                // Each field ends with a NUL, so splitting leaves one empty piece after the last:
                // "dir\0a\0" gives "dir", "a" and "". Only that piece is dropped, and an argument
                // that is really empty is kept.
                fields.removeLast();
                runs.push_back(fields);
            }
            return runs.size() >= count;
        };
        // Events are processed while waiting, for at most a minute. More records than asked for
        // can come back, so the callers check the size themselves.
        EXPECT_TRUE(QTest::qWaitFor(collect, 60000)) << runs.size();
        // With a count of 0 the wait above succeeds at once. The extra 300 ms give an unwanted
        // start time to leave its file before the second look.
        if (count == 0) {
            QTest::qWait(300);
            collect();
        }
        // Neither the order of the folder listing nor that of parallel starts is fixed. Sorting by
        // the fields lets a test compare against a literal list.
        std::sort(runs.begin(), runs.end());
        return runs;
    }
    QString AlbumFile(const ItemData& item) const { return m_albumDir + u'/' + item.Title + u'.' + item.Ext; }

    RecordingViewerFactory m_viewers;
    FakeHtmlAlbum m_html;
    FakeSimilarSearch m_search;
    FakeMakers m_makers;
    FakeMailImageSize m_mailSize;
    // Declared after the fakes it points to, so it is destroyed first and the seams never refer to
    // a fake that is already gone.
    std::unique_ptr<ScopedSeams> m_fakes;
    QByteArray m_savedPath;
    QString m_bin, m_runs, m_program;
};

// Sends the same two items with three different flag sets: refused, one start per file, and one
// start with both files.
TEST_F(LaunchTest, LauncherRowsStartTheirProgramByTheirFlags)
{
    const ItemData a = AddItem(QStringLiteral("a"), QStringLiteral("txt"), IT_TEXT, "aa");
    const ItemData b = AddItem(QStringLiteral("b"), QStringLiteral("txt"), IT_TEXT, "bb");
    Select({a.ItemNo, b.ItemNo});

    SetRow(0x2 | 0x100);
    m_view->SendItemsToApplication(1);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("このアプリケーションは複数のファイルに対応していません"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("アプリケーションの起動"));
    EXPECT_TRUE(Runs(QStringLiteral("run"), 0).empty());

    SetRow(0x4 | 0x100);
    // Empties the recorded messages, so that the count of 0 below speaks of this start alone and
    // not of the refusal above.
    m_boxes.clear();
    m_view->SendItemsToApplication(1);
    EXPECT_EQ(m_boxes.count(), 0u);
    // The first field is the folder the program ran in. It is m_bin, so the program starts in its
    // own folder and not in the album's.
    EXPECT_EQ(Runs(QStringLiteral("run"), 2),
        (std::vector<QStringList>{{m_bin, AlbumFile(a)}, {m_bin, AlbumFile(b)}}));

    // Without this the two records of the previous start would already satisfy the wait for one.
    // The folder is made again because the scripts write into it but do not create it.
    QDir(m_runs).removeRecursively();
    QDir().mkpath(m_runs);
    SetRow(0x8 | 0x100);
    m_view->SendItemsToApplication(1);
    const std::vector<QStringList> all = Runs(QStringLiteral("run"), 1);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], (QStringList{m_bin, AlbumFile(a), AlbumFile(b)}));

    // Without a selection a row that needs files refuses.
    Show(m_root);
    // The row still carries 0x8 | 0x100 from above; only the selection is gone after the folder is
    // shown again.
    m_view->SendItemsToApplication(1);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("データを選択してください"));
}

// Mixes a JPEG, a BMP and a text file in one start: pictures arrive as BMP files in the work
// folder, while the text file arrives under its album path.
TEST_F(LaunchTest, PicturesGoAsBmpCopiesFromTheWorkFolderAndNamesAsOneArgument)
{
    const ItemData jpeg = AddPicture(QStringLiteral("photo"), 64, 48);
    const ItemData bmp = AddPicture(QStringLiteral("plain"), 40, 30, "BMP");
    // The title is full of characters a shell would act on. Were the command line passed through a
    // shell, the name would fall into several arguments or the touch would run.
    const ItemData odd
        = AddItem(QStringLiteral("写真 $(touch x) 'a' \"b\""), QStringLiteral("txt"), IT_TEXT, "t");
    // Taken before the start, to show afterwards that the conversion worked on copies.
    const QByteArray jpegBytes = ReadBytes(AlbumFile(jpeg));
    const QByteArray bmpBytes = ReadBytes(AlbumFile(bmp));
    Select({jpeg.ItemNo, bmp.ItemNo, odd.ItemNo});
    SetRow(0x8 | 0x200);
    m_view->SendItemsToApplication(1);
    const std::vector<QStringList> runs = Runs(QStringLiteral("run"), 1);
    ASSERT_EQ(runs.size(), 1u);
    const QStringList args = runs[0].mid(1);
    ASSERT_EQ(args.size(), 3);
    const QString tmp = g_DesktopManager.GetTmpDir() + u'/';
    EXPECT_EQ(args[0], tmp + QStringLiteral("photo.bmp"));
    EXPECT_EQ(QImageReader(args[0]).format(), "bmp");
    EXPECT_EQ(QImageReader(args[0]).size(), QSize(64, 48));
    EXPECT_EQ(args[1], tmp + QStringLiteral("plain.bmp"));
    EXPECT_EQ(ReadBytes(args[1]), bmpBytes) << "a BMP is copied as it is";
    EXPECT_EQ(args[2], AlbumFile(odd)) << "blanks, quotes and $(...) stay inside one argument";
    EXPECT_EQ(ReadBytes(AlbumFile(jpeg)), jpegBytes) << "the album's files are handed on unchanged";
    EXPECT_EQ(ReadBytes(AlbumFile(bmp)), bmpBytes);
    // The program runs in m_bin, so this is where an executed "touch x" would have left its file.
    EXPECT_FALSE(QFile::exists(m_bin + QStringLiteral("/x")));

    // A picture that cannot be read is said to be broken and left out.
    QDir(m_runs).removeRecursively();
    QDir().mkpath(m_runs);
    // Only the file's content changes; the item and its selection stay. The copy made by the first
    // start must not be handed on in its place, which the list of two arguments below confirms.
    ASSERT_TRUE(WriteBytes(AlbumFile(jpeg), "not a picture"));
    m_view->SendItemsToApplication(1);
    const std::vector<QStringList> again = Runs(QStringLiteral("run"), 1);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].mid(1), (QStringList{tmp + QStringLiteral("plain.bmp"), AlbumFile(odd)}));
    EXPECT_TRUE(m_boxes.lastText().contains(QStringLiteral("は壊れています。")));
}

TEST_F(LaunchTest, EncryptedItemsAndBuiltInDestinationsWithoutPictures)
{
    ItemData enc = AddPicture(QStringLiteral("secret"), 20, 20);
    // Bit 0x1 of ExtFlag marks the item as encrypted. It is written back to the database because
    // Select loads the folder from there.
    enc.ExtFlag |= 0x1;
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_EXTFLAG, enc));
    const ItemData doc = AddItem(QStringLiteral("doc"), QStringLiteral("txt"), IT_TEXT, "d");
    Select({enc.ItemNo, doc.ItemNo});
    SetRow(0x8 | 0x100);
    m_view->SendItemsToApplication(1);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("暗号化されたファイルは他のアプリケーションに渡せません。"));
    // One encrypted item stops the whole command: the plain text file selected beside it is not
    // handed on either.
    EXPECT_TRUE(Runs(QStringLiteral("run"), 0).empty());

    Select({doc.ItemNo});
    // Each built-in destination has its own caption for the same complaint. The only selected item
    // is a text file, so neither finds a picture.
    struct Case {
        int flags;
        const char* text;
        const char* caption;
    } cases[]{
        {-5, "画像がありません。", "PDFファイルを作成"}, {-11, "画像がありません。", "画像をMS Wordに転送"}};
    for (const Case& c : cases) {
        SetRow(c.flags);
        m_boxes.clear();
        m_view->SendItemsToApplication(1);
        EXPECT_EQ(m_boxes.lastText(), QString::fromUtf8(c.text)) << c.flags;
        EXPECT_EQ(m_boxes.lastCaption(), QString::fromUtf8(c.caption)) << c.flags;
    }
    Show(m_root);
    // With nothing selected the built-in destination asks for a selection in a text ending with a
    // full stop. The program row's message in the first test has none, so the two are not
    // interchangeable here.
    SetRow(-1);
    m_view->SendItemsToApplication(1);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("データを選択してください。"));
}

// Covers the three cases of the size limit of 640: a longer side is reduced, a shorter one is
// kept, and one of exactly 640 is kept too.
TEST_F(LaunchTest, MailReducesPicturesToTheLongSideInProportion)
{
    const ItemData big = AddPicture(QStringLiteral("big"), 3000, 2000);
    const ItemData small = AddPicture(QStringLiteral("small"), 500, 300);
    const ItemData exact = AddPicture(QStringLiteral("exact"), 480, 640);
    Select({big.ItemNo, small.ItemNo, exact.ItemNo});
    // Both answers are queued beforehand, because SendMail asks its questions before it returns.
    // The first is the long side, the second agrees to the total size.
    m_mailSize.answers.push_back({640, false, false});
    m_boxes.queueAnswer(IDYES);
    pane().SendMail();
    ASSERT_EQ(m_mailSize.prompts.size(), 1);
    EXPECT_EQ(m_mailSize.prompts[0],
        QStringLiteral("メールで送信する画像の長辺サイズを指定してください。\n"
                       "指定サイズよりも小さな画像は原寸のままとなります。"));
    const std::vector<QStringList> mails = Runs(QStringLiteral("mail"), 1);
    ASSERT_EQ(mails.size(), 1u);
    const QStringList args = mails[0];
    // Three pictures give three pairs of "--attach" and a path, so the options stand at the even
    // positions checked in the loop.
    ASSERT_EQ(args.size(), 6);
    const QString tmp = g_DesktopManager.GetTmpDir() + u'/';
    struct Expect {
        QString file;
        QSize size;
    } expects[]{{tmp + QStringLiteral("big.jpg"), QSize(640, 427)},
        {tmp + QStringLiteral("small.jpg"), QSize(500, 300)},
        {tmp + QStringLiteral("exact.jpg"), QSize(480, 640)}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(args[2 * i], QStringLiteral("--attach"));
        EXPECT_TRUE(args.contains(expects[i].file)) << qPrintable(expects[i].file);
        const QSize got = QImageReader(expects[i].file).size();
        EXPECT_EQ(got.width(), expects[i].size.width()) << i;
        EXPECT_NEAR(got.height(), expects[i].size.height(), 1) << i;
    }
    EXPECT_EQ(QImageReader(AlbumFile(big)).size(), QSize(3000, 2000)) << "the album's file stays whole";
    EXPECT_TRUE(m_boxes.messages().front().text.startsWith(QStringLiteral("合計で ")));
    EXPECT_EQ(m_boxes.messages().front().caption, QStringLiteral("メールの送信"));
}

// First the wording of the size question at its limits, with each mail cancelled, then a picture
// mail in which No leads back to the size dialog.
TEST_F(LaunchTest, MailAsksAboutTheTotalAndNoAsksForTheSizeAgain)
{
    struct Case {
        int bytes;
        // Below 1024 bytes the text is a plain "1KB"; from 1024 on the number is padded with
        // blanks, which are part of the expected text. The last case is 3 * 1048576 / 2 = 1572864
        // bytes, shown as 1.50MB.
        const char* question;
    } cases[]{
        {1023, "合計で 1KBのデータを送信しようとしています。\nこのまま送信しますか？"},
        {1024, "合計で    1KB のデータを送信しようとしています。\nこのまま送信しますか？"},
        {3 * 1048576 / 2, "合計で     1.50MB のデータを送信しようとしています。\nこのまま送信しますか？"},
    };
    for (const Case& c : cases) {
        // The byte count in the title keeps the files of the three cases apart in the one folder.
        const ItemData doc = AddItem(
            QStringLiteral("doc%1").arg(c.bytes), QStringLiteral("txt"), IT_TEXT, QByteArray(c.bytes, 'x'));
        Select({doc.ItemNo});
        m_boxes.clear();
        m_boxes.queueAnswer(IDCANCEL);
        pane().SendMail();
        ASSERT_EQ(m_boxes.count(), 1u);
        EXPECT_EQ(m_boxes.lastText(), QString::fromUtf8(c.question));
    }
    EXPECT_TRUE(m_mailSize.prompts.isEmpty()) << "no picture, no size question";
    EXPECT_TRUE(Runs(QStringLiteral("mail"), 0).empty()) << "cancelled";

    const ItemData pic = AddPicture(QStringLiteral("pic"), 100, 80);
    Select({pic.ItemNo});
    // The first size is given up by answering No to the total, and the second is accepted with
    // Yes. The picture of 100x80 then goes out with a long side of 50, so its height is 80 * 50 /
    // 100 = 40.
    m_mailSize.answers = {{640, true, false}, {50, false, false}};
    m_boxes.clear();
    m_boxes.queueAnswer(IDNO);
    m_boxes.queueAnswer(IDYES);
    pane().SendMail();
    EXPECT_EQ(m_mailSize.prompts.size(), 2) << "No chose another size";
    const std::vector<QStringList> mails = Runs(QStringLiteral("mail"), 1);
    ASSERT_EQ(mails.size(), 1u);
    // Index 0 holds "--attach" and index 1 the path. The value() call gives an empty string
    // instead of failing hard if the record is too short.
    EXPECT_EQ(QImageReader(mails[0].value(1)).size(), QSize(50, 40));
}

// An encrypted picture, a video and a plain picture stand in this order. The show has to pass over
// the first, and over the video too when the setting says so.
TEST_F(LaunchTest, SlideshowStartsOnTheFirstPictureItMayShow)
{
    ItemData enc = AddPicture(QStringLiteral("a-secret"), 20, 20);
    enc.ExtFlag |= 0x1;
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_EXTFLAG, enc));
    AddItem(QStringLiteral("b-clip"), QStringLiteral("mp4"), IT_VIDEO, "v");
    AddPicture(QStringLiteral("c-photo"), 20, 20);
    // Sort 1 is by title ascending, which makes the prefixes a, b and c decide the order. The
    // assertion below makes sure that the encrypted item really comes first, as otherwise nothing
    // would have to be skipped.
    m_frame->Settings().LastSort = 1;
    Show(m_root);
    ASSERT_EQ(g_ItemArray.GetAt(0)->Item.Title, QStringLiteral("a-secret"));
    struct Case {
        int skipMovie;
        QString opened;
    } cases[]{{1, QStringLiteral("open c-photo 5")}, {0, QStringLiteral("open b-clip 6")}};
    for (const Case& c : cases) {
        m_frame->Settings().SlideShowSkipMovie = c.skipMovie;
        m_viewers.log.clear();
        EXPECT_EQ(pane().StartSlideShow(), 1);
        EXPECT_TRUE(m_viewers.log.contains(c.opened)) << qPrintable(m_viewers.log.join(u','));
        EXPECT_TRUE(m_viewers.log.contains(QStringLiteral("slideshow start")));
        // The movie size has to reach the viewer before anything is opened, so it must be the
        // first entry in the log.
        EXPECT_EQ(m_viewers.log.first(), QStringLiteral("movie size 1"));
        EXPECT_EQ(m_frame->m_nViewerMode, 0);
        // Leaves the viewer, so that the second case starts from the browser again.
        m_frame->OnCommand(cmd::BackToBrowser);
    }
    // A folder of documents only has nothing to show.
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
        ASSERT_TRUE(db().DeleteItem(g_ItemArray.GetAt(i)->Item.ItemNo));
    // The folder is not empty here, yet the message says it has no data: a document does not count
    // for the show.
    AddItem(QStringLiteral("doc"), QStringLiteral("txt"), IT_DOCUMENT, "d");
    Show(m_root);
    EXPECT_EQ(pane().StartSlideShow(), 0);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("現在のフォルダにデータがありません。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("スライドショー"));
}

TEST_F(LaunchTest, MakersCopyTheirValuesBackAndOpenOnlyPictures)
{
    const ItemData pic = AddPicture(QStringLiteral("pic"), 20, 20);
    const ItemData clip = AddItem(QStringLiteral("clip"), QStringLiteral("mp4"), IT_VIDEO, "v");
    Show(m_root);
    pane().MakeStandbyImage(IndexOf(clip.ItemNo));
    // A reference to the live settings, so the checks further down see the values each maker has
    // just copied back.
    const MainFrameSettings& s = m_frame->Settings();
    EXPECT_EQ(s.KeitaiCarrierNo, 3);
    EXPECT_EQ(s.KeitaiModelName, QStringLiteral("N900i"));
    EXPECT_EQ(s.KeitaiSizeW, 240);
    EXPECT_EQ(s.KeitaiSizeH, 320);
    EXPECT_FALSE(m_view->IsViewerMode()) << "a video opens no maker";

    // On a picture the maker both stores its values and opens the viewer, whereas the video above
    // only had its values stored.
    pane().MakeIcon(IndexOf(pic.ItemNo));
    EXPECT_EQ(s.MakeIconSizeW, 48);
    EXPECT_TRUE(m_view->IsViewerMode());
    EXPECT_EQ(m_viewers.last->m_mode, 3);
    // The cancelled case below checks that no viewer is open, which would mean nothing if this one
    // stayed open.
    m_frame->OnCommand(cmd::BackToBrowser);

    m_makers.ok = false;
    pane().MakeStandbyImage(IndexOf(pic.ItemNo));
    EXPECT_FALSE(m_view->IsViewerMode()) << "cancelled";

    // A waiting request is queued by hand. Its disappearance is the visible sign that the queue
    // was served after the command.
    m_frame->Requests().m_saPX2ConvertQueue << QStringLiteral("request");
    pane().MakeWallpaper(IndexOf(pic.ItemNo));
    EXPECT_EQ(m_makers.wallpapers, QStringList{QStringLiteral("0|OQF_壁紙|") + AlbumFile(pic)});
    EXPECT_TRUE(m_frame->Requests().m_saPX2ConvertQueue.isEmpty()) << "the dispatcher ran at the end";
    EXPECT_EQ(g_bRequestBusy, 0);
}

TEST_F(LaunchTest, HtmlAlbumTakesPicturesAndVideosWhoseFilesAreThere)
{
    // Prepares one item of each kind: a usable picture with details, one whose file is missing, an
    // encrypted one and a document.
    ItemData pic = AddPicture(QStringLiteral("pic"), 20, 20);
    pic.ItemDateTime = COleDateTime(2005, 3, 9, 12, 0, 0);
    pic.Creator = QStringLiteral("作者");
    pic.Comment = QStringLiteral("comment");
    // The mask names the three fields changed above, which so far exist only in this local copy.
    ASSERT_TRUE(
        db().UpdateItem(CdbDatabase::UPD_DATE | CdbDatabase::UPD_CREATOR | CdbDatabase::UPD_COMMENT, pic));
    const ItemData gone = AddPicture(QStringLiteral("gone"), 20, 20);
    ASSERT_TRUE(QFile::remove(AlbumFile(gone)));
    ItemData enc = AddPicture(QStringLiteral("secret"), 20, 20);
    enc.ItemType = IT_ENCRYPTED_PICTURE;
    enc.ExtFlag |= 1;
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_TYPE | CdbDatabase::UPD_EXTFLAG, enc));
    const ItemData doc = AddItem(QStringLiteral("doc"), QStringLiteral("txt"), IT_DOCUMENT, "d");

    // Neither item qualifies, so the user gets a message and the maker is not called at all.
    Select({doc.ItemNo, enc.ItemNo});
    pane().StartHtmlAlbum();
    EXPECT_EQ(
        m_boxes.lastText(), QStringLiteral("選択したアイテムの中に画像または動画のデータがありません。\n"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("HTMLの作成"));
    EXPECT_TRUE(m_html.calls.empty());

    // The missing file is reported and left out, the document is dropped without being named, and
    // the picture still goes through.
    Select({gone.ItemNo, pic.ItemNo, doc.ItemNo});
    m_boxes.clear();
    pane().StartHtmlAlbum();
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("ファイルが見つかりません。\n") + AlbumFile(gone));
    ASSERT_EQ(m_html.calls.size(), 1u);
    // The lists run in parallel: entry 0 of each belongs to the same picture. The date is handed
    // over as zero-padded text without its time.
    const HtmlAlbumItems& items = m_html.calls[0];
    EXPECT_EQ(items.paths, QStringList{AlbumFile(pic)});
    EXPECT_EQ(items.dates, QStringList{QStringLiteral("2005/03/09")});
    EXPECT_EQ(items.creators, QStringList{QStringLiteral("作者")});
    EXPECT_EQ(items.comments, QStringList{QStringLiteral("comment")});
    EXPECT_EQ(items.types, std::vector<int>{IT_PICTURE});
    EXPECT_EQ(items.itemNos, std::vector<qint32>{pic.ItemNo});
}

TEST(SimilarTargetsTest, FolderTextsCompareExactlyAndDatesDefault)
{
    auto row = [](const char* path, quint32 ext = 0) {
        FolderData f;
        f.Path = QString::fromUtf8(path);
        f.ExtFlag = ext;
        return f;
    };
    SimilarSearchSheet sheet;
    sheet.folderText = QStringLiteral("/PHOTOS");
    // The two flags are the expected results without and with sub-folders. "PHOTOS2" shares the
    // beginning but has no slash after it, "photos" differs in case, and "OTHER/PHOTOS" has the
    // name in the wrong place, so all three fail both ways.
    struct Case {
        FolderData row;
        bool subfolders, withSubfolders;
    } cases[]{{row(""), false, false}, {row("PHOTOS"), true, true}, {row("PHOTOS/2005"), false, true},
        {row("PHOTOS2"), false, false}, {row("photos"), false, false}, {row("OTHER/PHOTOS"), false, false}};
    for (const Case& c : cases) {
        sheet.subfolders = false;
        EXPECT_EQ(CSimilarTargets::FolderMatches(c.row, sheet), c.subfolders) << qPrintable(c.row.Path);
        sheet.subfolders = true;
        EXPECT_EQ(CSimilarTargets::FolderMatches(c.row, sheet), c.withSubfolders) << qPrintable(c.row.Path);
    }
    // No text and no sub-folders: the album's top folder alone.
    sheet.folderText.clear();
    sheet.subfolders = false;
    EXPECT_TRUE(CSimilarTargets::FolderMatches(row(""), sheet));
    EXPECT_FALSE(CSimilarTargets::FolderMatches(row("PHOTOS"), sheet));
    EXPECT_FALSE(CSimilarTargets::ListsAll(sheet));
    sheet.subfolders = true;
    EXPECT_TRUE(CSimilarTargets::ListsAll(sheet));
    // The colour asks for the folder's colour index.
    sheet.colour = true;
    // The colour index is compared with the bits above the lowest four of ExtFlag: 0x31 >> 4 is 3
    // and matches, 0x21 >> 4 is 2 and does not. The text is empty and sub-folders are on, so the
    // path does not decide here.
    sheet.colourIndex = 3;
    EXPECT_FALSE(CSimilarTargets::ListsAll(sheet));
    EXPECT_TRUE(CSimilarTargets::FolderMatches(row("A", 0x31), sheet));
    EXPECT_FALSE(CSimilarTargets::FolderMatches(row("A", 0x21), sheet));

    QDateTime from, to;
    sheet.fromYear = QStringLiteral("2005");
    sheet.fromMonth = QStringLiteral("4");
    // An empty day, like the day "0" further down, makes the whole date unusable. The year and
    // month beside it are dropped too, and the widest limit takes their place.
    sheet.fromDay = QString();
    sheet.toYear = QStringLiteral("2006");
    sheet.toMonth = QStringLiteral("02");
    sheet.toDay = QStringLiteral("0");
    CSimilarTargets::DateRange(sheet, &from, &to);
    EXPECT_EQ(from, QDateTime(QDate(100, 1, 1), QTime(0, 0, 0)));
    EXPECT_EQ(to, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
    // With valid days both dates are used; "4" and "02" are equally good months. The upper limit
    // is the last second of its day, so that day is included.
    sheet.fromDay = QStringLiteral("07");
    sheet.toDay = QStringLiteral("28");
    CSimilarTargets::DateRange(sheet, &from, &to);
    EXPECT_EQ(from, QDateTime(QDate(2005, 4, 7), QTime(0, 0, 0)));
    EXPECT_EQ(to, QDateTime(QDate(2006, 2, 28), QTime(23, 59, 59)));
}

TEST_F(LaunchTest, SimilarSearchHandsTheFoldersAndRunsTheDispatcherWhateverTheOutcome)
{
    FolderData photos = m_root, photos2005 = m_root, photos2 = m_root;
    photos.Path = QStringLiteral("PHOTOS");
    photos2005.Path = QStringLiteral("PHOTOS/2005");
    photos2.Path = QStringLiteral("PHOTOS2");
    // The loop works on the objects themselves, because their FolderNo is compared with the search
    // targets further down. They start as copies of m_root and would otherwise keep its number.
    for (FolderData* f : {&photos, &photos2005, &photos2}) {
        f->Desktop = false;
        f->Kind = NK_LOCAL_FOLDER;
        ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), *f, false));
    }
    const ItemData query = AddPicture(QStringLiteral("query"), 20, 20);
    Show(m_root);

    // Cancelled: nothing searched, the waiting request served.
    m_search.ok = false;
    m_frame->Requests().m_saPX2ConvertQueue << QStringLiteral("request");
    pane().SearchSimilarItems(IndexOf(query.ItemNo));
    EXPECT_EQ(m_search.sheets, 1);
    EXPECT_TRUE(m_search.targets.empty());
    EXPECT_TRUE(m_frame->Requests().m_saPX2ConvertQueue.isEmpty());
    EXPECT_EQ(g_bRequestBusy, 0);

    m_search.ok = true;
    m_search.sheet.albumKind = NK_LOCAL_ALBUM;
    m_search.sheet.albumNo = m_albumNo;
    m_search.sheet.folderText = QStringLiteral("/PHOTOS");
    m_search.sheet.dateRange = true;
    m_search.sheet.method = 2;
    pane().SearchSimilarItems(IndexOf(query.ItemNo));
    ASSERT_EQ(m_search.targets.size(), 1u);
    const SearchTargetData& t = m_search.targets[0];
    EXPECT_EQ(t.flags, SearchTargetData::FlagFolders | SearchTargetData::FlagDateRange);
    // "PHOTOS" and the folder below it are searched, while "PHOTOS2" is not, by the same rule as
    // in the test above.
    EXPECT_EQ(t.folderNos, (QList<quint32>{quint32(photos.FolderNo), quint32(photos2005.FolderNo)}));
    EXPECT_EQ(t.from, QDateTime(QDate(100, 1, 1), QTime(0, 0, 0)));
    EXPECT_EQ(m_search.lastSimilarity, 85);
    EXPECT_EQ(m_search.lastMethod, 2);
    EXPECT_EQ(m_search.lastPath, AlbumFile(query));
    EXPECT_EQ(m_search.lastItemNo, query.ItemNo);
    // The result becomes the current selection, and the tree is checked separately below, since
    // the two could disagree.
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    EXPECT_EQ(node.Kind, NK_SEARCH_RESULT);
    bool searchTarget = false;
    g_DesktopManager.GetCurrentDesktop(nullptr, nullptr, &searchTarget);
    EXPECT_TRUE(searchTarget);
    int treeKind = 0, treeNumber = 0;
    m_view->Tree()->GetNodeData(m_view->SelectedNode(), &treeKind, &treeNumber);
    EXPECT_EQ(treeKind, NK_SEARCH_RESULT) << "the tree shows the search-results node";

    // From the calendar: the result stays and the tree comes back.
    Show(m_root);
    // Set after the folder is shown, so the search itself has to switch the calendar off.
    m_frame->Settings().m_bCalendarView = 1;
    pane().SearchSimilarItems(IndexOf(query.ItemNo));
    EXPECT_EQ(m_frame->Settings().m_bCalendarView, 0);
    g_DesktopManager.GetSelection(&node, nullptr);
    EXPECT_EQ(node.Kind, NK_SEARCH_RESULT);

    // No album chosen: said, and the dispatcher still runs.
    m_search.sheet.albumKind = 0;
    g_bRequestBusy = 0;
    Show(m_root);
    pane().SearchSimilarItems(IndexOf(query.ItemNo));
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("検索対象となるアルバムがありません。"));
    EXPECT_EQ(g_bRequestBusy, 0);
}

} // namespace
