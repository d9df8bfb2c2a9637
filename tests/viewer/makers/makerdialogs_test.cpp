// The three maker dialogs driven through their widgets: the standby-image
// maker's lists and sizes, the icon maker's range, and the wallpaper maker
// writing its picture and the desktop's settings (GSettings in a private key
// file).
#include "platform/text/cp932.h"
#include "store/services/mainframe.h"
#include "support/currentalbumtest.h"
#include "viewer/makers/desktopwallpaper.h"
#include "viewer/makers/dlgmakeicon.h"
#include "viewer/makers/dlgmakestandbyimage.h"
#include "viewer/makers/dlgmakewallpaper.h"
#include "viewer/makers/makerdialogservice.h"
#include "viewer/makers/wallpapermaker.h"

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdlib>

namespace {

// GSettings keeps the desktop's settings in a key file under this run's own
// configuration folder; set before the first use of GSettings in the process.
const bool g_keyfileBackend = [] {
    // Runs while the program's globals are initialised, ahead of the test bodies. GIO chooses its
    // backend once per process and keeps it, so a later call would have no effect. The last
    // argument, 1, replaces a value inherited from the environment.
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
    return true;
}();

// Opens a new GSettings object per call and reads the key from it. g_settings_new ends the process
// if the schema is not installed, so callers need HasBackgroundSchema to have been true;
// WallpaperTest checks that in SetUp. An enumeration key such as picture-options is stored as a
// string and can be read here too.
QString Background(const char* key)
{
    GSettings* s = g_settings_new("org.gnome.desktop.background");
    gchar* v = g_settings_get_string(s, key);
    // GLib allocates this string for the caller; fromUtf8 copies it, so it can be freed before the
    // return.
    const QString out = QString::fromUtf8(v);
    g_free(v);
    g_object_unref(s);
    return out;
}

void SetBackground(const char* key, const char* value)
{
    GSettings* s = g_settings_new("org.gnome.desktop.background");
    g_settings_set_string(s, key, value);
    // Setting a key returns before the backend has stored it. The sync waits for pending writes,
    // so the value is in place before the settings object goes and the test continues.
    g_settings_sync();
    g_object_unref(s);
}

// Looks the schema up through its source, which answers with null when it is missing, where
// g_settings_new would end the process. The default source itself is null if no schemas are
// installed at all, hence the test before the lookup.
bool HasBackgroundSchema()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema
        = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.background", TRUE) : nullptr;
    // The lookup hands over a reference to give back; the default source is borrowed and is not
    // released. After this the pointer is only compared with null.
    if (schema)
        g_settings_schema_unref(schema);
    return schema != nullptr;
}

// Shared ground for the dialog tests: a temporary folder for the list files, widget lookup by
// control number and a recorder for message boxes. A dialog's widgets carry their decimal control
// id as object name, so id 5 would be found as "5".
class MakerDialogsTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        // The closing slash matters: writeList appends the bare file name to this string, and the
        // standby-image tests pass the same string on as the dialog's list folder.
        m_lists = testsupport::MakeTempDir(QStringLiteral("lists")) + u'/';
    }
    void writeList(const char* name, const QString& text)
    {
        // The lists are stored in CP932, so the Japanese carrier names go through the dialog's
        // decoding as well. A failed ASSERT here leaves this helper only; the calling test carries
        // on.
        ASSERT_TRUE(testsupport::WriteBytes(m_lists + QString::fromLatin1(name), cp932::encode(text)));
    }
    QLineEdit* edit(QWidget* w, int id) { return w->findChild<QLineEdit*>(QString::number(id)); }
    QComboBox* combo(QWidget* w, int id) { return w->findChild<QComboBox*>(QString::number(id)); }
    // Types into a size edit as a user would.
    static void type(QLineEdit* e, const QString& text)
    {
        // Emptied first because key clicks insert at the cursor and would add to the old number.
        // Keys are used instead of setText so that the edit's handling of typed input takes part;
        // the icon test relies on this when 256 ends up as 255.
        e->clear();
        QTest::keyClicks(e, text);
    }
    static void clickOk(QWidget* w)
    {
        QTest::mouseClick(w->findChild<QPushButton*>(QString::number(IDOK)), Qt::LeftButton);
    }

    QString m_lists;
    // Takes the place of the user for message boxes: tests read the count, the last text and
    // caption, and queue an answer before the step that asks a question.
    testsupport::MessageRecorder m_messages;
};

// The stored model of the stored carrier comes up with its size, the edits
// locked; "ユーザー定義" keeps that size and unlocks them; the range is
// checked on OK only.
TEST_F(MakerDialogsTest, StandbyImageListsAndSizes)
{
    writeList("oqf_carrier.csv", QStringLiteral("1,甲社\r\n2,乙社"));
    // Columns are carrier number, model name, width and height. The quoted fields test the CSV
    // reading: a comma inside quotes belongs to the name, and a doubled quote stands for one, so
    // "P""7" reads as P"7. Carrier 2 has two of the three rows, which with the user-defined entry
    // gives a combo of 3.
    writeList(
        "oqf_model.csv", QStringLiteral("1,K1,100,100\r\n2,\"N9,00i\",240,320\r\n2,\"P\"\"7\",480,854\r\n"));
    CDlgMakeStandbyImage dlg;
    dlg.m_strListDir = m_lists;
    dlg.m_nCarrierNo = 2;
    dlg.m_strModelName = QStringLiteral("N9,00i");
    // Deliberately unlike the model's 240 x 320, so that the later check on 240 proves the size
    // came from choosing the model.
    dlg.m_nWidth = 120;
    dlg.m_nHeight = 120;
    bool ran = false;
    // Has to be registered before DoModal, which blocks until the dialog closes; the callback
    // works the dialog from inside that loop. The flag ran shows afterwards that it was really
    // called.
    testsupport::WhenModal("CDlgMakeStandbyImage", [&](QWidget* w) {
        ran = true;
        QComboBox* carriers = combo(w, CDlgMakeStandbyImage::IDC_CARRIER);
        QComboBox* models = combo(w, CDlgMakeStandbyImage::IDC_MODEL);
        QLineEdit* width = edit(w, CDlgMakeStandbyImage::IDC_WIDTH);
        QLineEdit* height = edit(w, CDlgMakeStandbyImage::IDC_HEIGHT);
        EXPECT_EQ(carriers->count(), 2);
        EXPECT_EQ(carriers->currentText(), QStringLiteral("乙社"));
        ASSERT_EQ(models->count(), 3);
        EXPECT_EQ(models->itemText(0), QStringLiteral("ユーザー定義"));
        EXPECT_EQ(models->itemText(2), QStringLiteral("P\"7"));
        EXPECT_EQ(models->currentIndex(), 1);
        // The model's size is taken when it is chosen; the stored size stands
        // until then.
        models->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the test emits it by hand. The dialog takes over the model's size in response.
        emit models->activated(1);
        EXPECT_EQ(width->text(), QStringLiteral("240"));
        EXPECT_EQ(height->text(), QStringLiteral("320"));
        EXPECT_FALSE(width->isEnabled());
        models->setCurrentIndex(0);
        emit models->activated(0);
        EXPECT_TRUE(width->isEnabled());
        EXPECT_EQ(width->text(), QStringLiteral("240"));
        // The user-defined entry is stored as an empty model name, and the member follows the
        // choice at once, while the dialog is still open.
        EXPECT_EQ(dlg.m_strModelName, QString());

        // 9 lies just under the lower limit of 10, so OK brings the message and the dialog stays
        // open. 1000 is the upper limit itself and is accepted on the second click. That makes one
        // message in all, as the count after DoModal confirms.
        type(width, QStringLiteral("9"));
        clickOk(w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(m_messages.lastText(), QStringLiteral("画像サイズは 10～1000 の値を設定してください。"));
        type(width, QStringLiteral("1000"));
        type(height, QStringLiteral("1000"));
        clickOk(w);
    });
    ASSERT_EQ(dlg.DoModal(), int(IDOK));
    EXPECT_TRUE(ran);
    EXPECT_EQ(dlg.m_nCarrierNo, 2);
    EXPECT_EQ(dlg.m_nWidth, 1000);
    EXPECT_EQ(dlg.m_nHeight, 1000);
    EXPECT_EQ(m_messages.count(), 1u);
}

// A carrier chosen by hand reloads the models; a list that cannot be read
// says so and leaves the size to be typed.
TEST_F(MakerDialogsTest, StandbyImageListFailures)
{
    writeList("oqf_carrier.csv", QStringLiteral("1,甲社\n2,乙社\n"));
    writeList("oqf_model.csv", QStringLiteral("1,K1,100,110\n2,N2,200,220\n"));
    {
        CDlgMakeStandbyImage dlg;
        dlg.m_strListDir = m_lists;
        dlg.m_nCarrierNo = 9; // not in the list: the first carrier shows
        testsupport::WhenModal("CDlgMakeStandbyImage", [&](QWidget* w) {
            QComboBox* carriers = combo(w, CDlgMakeStandbyImage::IDC_CARRIER);
            EXPECT_EQ(carriers->currentIndex(), 0);
            // The models follow the stored number 9, not the carrier being shown. If they followed
            // the first carrier, K1 would be listed too and the count would be 2.
            EXPECT_EQ(combo(w, CDlgMakeStandbyImage::IDC_MODEL)->count(), 1) << "carrier 9 has no models";
            carriers->setCurrentIndex(1);
            emit carriers->activated(1);
            QComboBox* models = combo(w, CDlgMakeStandbyImage::IDC_MODEL);
            ASSERT_EQ(models->count(), 2);
            models->setCurrentIndex(1);
            emit models->activated(1);
            clickOk(w);
        });
        ASSERT_EQ(dlg.DoModal(), int(IDOK));
        EXPECT_EQ(dlg.m_nCarrierNo, 2);
        EXPECT_EQ(dlg.m_strModelName, QStringLiteral("N2"));
        EXPECT_EQ(dlg.m_nWidth, 200);
        EXPECT_EQ(dlg.m_nHeight, 220);
    }
    // Each row damages one of the two lists and gives the message expected. A null text means the
    // file is deleted, any other text replaces its content. The third row holds a model name of
    // 120 characters, which is reported just like a missing model list.
    const struct {
        const char* file;
        QString text;
        QString message;
    } broken[]{
        {"oqf_carrier.csv", QString(), QStringLiteral("電話会社の情報が取得できません。")},
        {"oqf_model.csv", QString(), QStringLiteral("機種の情報が取得できません。")},
        {"oqf_model.csv", QStringLiteral("2,") + QString(120, u'x') + QStringLiteral(",1,1\n"),
            QStringLiteral("機種の情報が取得できません。")},
    };
    for (const auto& b : broken) {
        // Both files are written afresh in each round, because the round before may have deleted
        // or replaced one of them.
        writeList("oqf_carrier.csv", QStringLiteral("1,甲社\n2,乙社\n"));
        writeList("oqf_model.csv", QStringLiteral("1,K1,100,110\n"));
        if (b.text.isNull())
            ASSERT_TRUE(QFile::remove(m_lists + QString::fromLatin1(b.file)));
        else
            writeList(b.file, b.text);
        m_messages.clear();
        CDlgMakeStandbyImage dlg;
        dlg.m_strListDir = m_lists;
        dlg.m_nCarrierNo = 2;
        dlg.m_nWidth = 150;
        dlg.m_nHeight = 160;
        testsupport::WhenModal("CDlgMakeStandbyImage", [&](QWidget* w) {
            // The stored size of 150 x 160 is not shown when a list fails: the edits come up empty
            // and open for typing.
            EXPECT_TRUE(edit(w, CDlgMakeStandbyImage::IDC_WIDTH)->text().isEmpty()) << b.file;
            EXPECT_TRUE(edit(w, CDlgMakeStandbyImage::IDC_WIDTH)->isEnabled()) << b.file;
            static_cast<CDialogBase*>(w)->EndDialog(IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), int(IDCANCEL));
        ASSERT_EQ(m_messages.count(), 1u) << b.file;
        EXPECT_EQ(m_messages.lastText(), b.message) << b.file;
    }
}

TEST_F(MakerDialogsTest, IconSizesBetween10And255)
{
    // Values at and just below the limits. The two refused rows have one bad side each, so width
    // and height must both be checked for the test to pass.
    const struct {
        const char* w;
        const char* h;
        bool accepted;
    } cases[]{{"9", "32", false}, {"32", "9", false}, {"10", "10", true}, {"255", "255", true}};
    for (const auto& c : cases) {
        m_messages.clear();
        CDlgMakeIcon dlg;
        bool stayed = false;
        testsupport::WhenModal("CDlgMakeIcon", [&](QWidget* w) {
            // A newly built dialog starts at 32, before anything has been typed.
            EXPECT_EQ(edit(w, CDlgMakeIcon::IDC_WIDTH)->text(), QStringLiteral("32"));
            type(edit(w, CDlgMakeIcon::IDC_WIDTH), QString::fromLatin1(c.w));
            type(edit(w, CDlgMakeIcon::IDC_HEIGHT), QString::fromLatin1(c.h));
            clickOk(w);
            // Still visible after the click means OK was refused. The dialog must then be
            // cancelled here, or DoModal would never return and the test would hang.
            stayed = w->isVisible();
            if (stayed)
                static_cast<CDialogBase*>(w)->EndDialog(IDCANCEL);
        });
        const int result = dlg.DoModal();
        EXPECT_EQ(result == IDOK, c.accepted) << c.w << "x" << c.h;
        EXPECT_EQ(stayed, !c.accepted) << c.w << "x" << c.h;
        if (c.accepted) {
            EXPECT_EQ(dlg.m_nWidth, QByteArray(c.w).toInt());
            EXPECT_EQ(dlg.m_nHeight, QByteArray(c.h).toInt());
            EXPECT_EQ(m_messages.count(), 0u);
        } else {
            EXPECT_EQ(m_messages.lastText(), QStringLiteral("画像サイズは 10～255 の値を設定してください。"));
        }
    }
    // More than 255 cannot be typed: the edit holds 255 then.
    CDlgMakeIcon dlg;
    testsupport::WhenModal("CDlgMakeIcon", [&](QWidget* w) {
        // The upper limit takes effect during typing, whereas a value that is too small, such as 9
        // above, is let through until OK is clicked.
        type(edit(w, CDlgMakeIcon::IDC_HEIGHT), QStringLiteral("256"));
        EXPECT_EQ(edit(w, CDlgMakeIcon::IDC_HEIGHT)->text(), QStringLiteral("255"));
        static_cast<CDialogBase*>(w)->EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), int(IDCANCEL));
    // The dialog was cancelled, yet the member holds 255, so the typed number reaches it without
    // OK.
    EXPECT_EQ(dlg.m_nHeight, 255);
}

class WallpaperTest : public MakerDialogsTest
{
protected:
    void SetUp() override
    {
        MakerDialogsTest::SetUp();
        // A GNOME session: its settings live in this run's key file.
        m_desktop = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        // Must stand before the first SetBackground, which cannot run without the schema. Skipping
        // leaves out the test body, but TearDown still runs, and the old desktop name has already
        // been saved for it.
        if (!HasBackgroundSchema())
            GTEST_SKIP() << "the desktop's background schema is not installed";
        m_source = testsupport::MakeTempDir(QStringLiteral("wp")) + QStringLiteral("/source.png");
        // Each of the 1200 pixels gets its own colour, red rising by 6 per column and green by 8
        // per row, so a shifted or flipped copy would not compare equal. The largest values, 6 *
        // 39 = 234 and 8 * 29 = 232, stay within 255.
        m_picture = QImage(40, 30, QImage::Format_RGB32);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                m_picture.setPixel(x, y, qRgb(6 * x, 8 * y, 90));
        ASSERT_TRUE(m_picture.save(m_source, "PNG"));
        SetBackground("picture-uri", "file:///before.png");
        SetBackground("picture-options", "zoom");
    }
    // The service's run with the browser's presets; the placement button
    // clicked, then OK.
    bool run(int button, const QString& source)
    {
        // The callback first checks the presets: the name passed to the service, and the centre
        // button, which belongs to placement 0. Then it picks the wanted placement and confirms.
        testsupport::WhenModal("CDlgMakeWallpaper", [&](QWidget* w) {
            EXPECT_EQ(edit(w, CDlgMakeWallpaper::IDC_NAME)->text(), QStringLiteral("OQF_壁紙"));
            EXPECT_TRUE(
                w->findChild<QRadioButton*>(QString::number(CDlgMakeWallpaper::IDC_CENTER))->isChecked());
            w->findChild<QRadioButton*>(QString::number(button))->click();
            clickOk(w);
            // If OK left the dialog open, it is cancelled on the next turn of the event loop so
            // that the service call can return. With the dialog as context object, the timer is
            // dropped if the dialog is destroyed first.
            QTimer::singleShot(0, w, [w] {
                if (w->isVisible())
                    static_cast<CDialogBase*>(w)->EndDialog(IDCANCEL);
            });
        });
        CMakerDialogService service;
        return service.Wallpaper(nullptr, 0, QStringLiteral("OQF_壁紙"), source);
    }

    void TearDown() override
    {
        // The environment belongs to the whole process, so the session name is put back for the
        // tests that follow.
        qputenv("XDG_CURRENT_DESKTOP", m_desktop);
        MakerDialogsTest::TearDown();
    }

    QString m_source;
    QImage m_picture;
    QByteArray m_desktop;
};

// A desktop the program cannot set: the picture is written and the user told
// where it is, the GNOME settings untouched.
TEST_F(WallpaperTest, AnUnknownDesktopIsToldWhereThePictureIs)
{
    // Replaces the GNOME set by SetUp; the name is looked up when the service runs, so the change
    // still counts.
    qputenv("XDG_CURRENT_DESKTOP", "LXQt");
    // The result is true although no desktop was set: writing the picture is what counts as
    // success here.
    ASSERT_TRUE(run(CDlgMakeWallpaper::IDC_CENTER, m_source));
    const QString target = g_UserDataDir + QStringLiteral("wallpaper/OQF_壁紙.bmp");
    EXPECT_TRUE(QFileInfo::exists(target));
    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_TRUE(m_messages.lastText().contains(target)) << qPrintable(m_messages.lastText());
    EXPECT_TRUE(m_messages.lastText().contains(QStringLiteral("設定できません")))
        << qPrintable(m_messages.lastText());
    EXPECT_EQ(Background("picture-uri"), QStringLiteral("file:///before.png"));
}

TEST_F(WallpaperTest, WritesTheBitmapAndSetsTheDesktop)
{
    ASSERT_TRUE(run(CDlgMakeWallpaper::IDC_TILE, m_source));
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    const QString target = g_UserDataDir + QStringLiteral("wallpaper/OQF_壁紙.bmp");
    EXPECT_EQ(WallpaperTargetPath(QStringLiteral("OQF_壁紙")), target);
    // The desktop gets a URL, not a path: the Japanese file name is percent-encoded from its UTF-8
    // bytes, so a comparison with the plain path would fail.
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(target).toEncoded());
    EXPECT_EQ(Background("picture-uri"), uri);
    EXPECT_EQ(Background("picture-uri-dark"), uri);
    EXPECT_EQ(Background("picture-options"), QStringLiteral("wallpaper"));
    QImage written;
    ASSERT_TRUE(written.load(target, "BMP"));
    // The loader may pick another pixel format for the BMP, and images of different formats do not
    // compare equal, hence the conversion. BMP loses nothing, so the pixels must match exactly.
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), m_picture);

    // Overwritten only after Yes: No leaves the file and the settings.
    const QByteArray first = testsupport::ReadBytes(target);
    // The source becomes plain white before the second run, so the target's bytes tell whether it
    // was overwritten: equal to first after No, different after Yes.
    QImage other(40, 30, QImage::Format_RGB32);
    other.fill(Qt::white);
    ASSERT_TRUE(other.save(m_source, "PNG"));
    m_messages.clear();
    // Queued before run, since the question comes up inside it, while the dialog is being handled.
    m_messages.queueAnswer(IDNO);
    EXPECT_FALSE(run(CDlgMakeWallpaper::IDC_STRETCH, m_source));
    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_EQ(m_messages.lastText(), target + QStringLiteral(" は既に存在します。\n上書きしますか？"));
    EXPECT_EQ(m_messages.lastCaption(), QStringLiteral("壁紙作成"));
    EXPECT_EQ(testsupport::ReadBytes(target), first);
    // Stretching was chosen in the refused run, so "wallpaper" here shows that the tiled setting
    // of the first run survived.
    EXPECT_EQ(Background("picture-options"), QStringLiteral("wallpaper"));
    m_messages.queueAnswer(IDYES);
    EXPECT_TRUE(run(CDlgMakeWallpaper::IDC_STRETCH, m_source));
    EXPECT_NE(testsupport::ReadBytes(target), first);
    EXPECT_EQ(Background("picture-options"), QStringLiteral("stretched"));
}

TEST_F(WallpaperTest, AnUndecodableSourceChangesNothing)
{
    // Keeps the .png name but replaces the content with text, so the failure comes from decoding
    // and not from a missing file.
    ASSERT_TRUE(testsupport::WriteBytes(m_source, "not a picture"));
    EXPECT_FALSE(run(CDlgMakeWallpaper::IDC_CENTER, m_source));
    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_EQ(m_messages.lastCaption(), QStringLiteral("壁紙作成"));
    EXPECT_EQ(Background("picture-uri"), QStringLiteral("file:///before.png"));
    EXPECT_EQ(Background("picture-options"), QStringLiteral("zoom"));
    EXPECT_FALSE(QFileInfo::exists(g_UserDataDir + QStringLiteral("wallpaper/OQF_壁紙.bmp")));
}

// OK is offered only for a plain file name.
TEST_F(WallpaperTest, OkNeedsAPlainName)
{
    // Built directly, without the service, so this is about the OK button alone and no picture is
    // written.
    CDlgMakeWallpaper dlg;
    dlg.m_nPosition = 0;
    dlg.m_strName = QStringLiteral("x");
    testsupport::WhenModal("CDlgMakeWallpaper", [&](QWidget* w) {
        QLineEdit* name = edit(w, CDlgMakeWallpaper::IDC_NAME);
        QPushButton* ok = w->findChild<QPushButton*>(QString::number(IDOK));
        for (const char* text : {"", "a/b", "a:b", "what?", "..", "夏の海"}) {
            name->setText(QString::fromUtf8(text));
            // Compared as std::string because two char pointers would compare addresses. Of the
            // six names, the empty one, those with a slash, colon or question mark, and ".." must
            // leave OK disabled.
            EXPECT_EQ(ok->isEnabled(), std::string(text) == "夏の海") << text;
        }
        static_cast<CDialogBase*>(w)->EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), int(IDCANCEL));
}

// What each desktop is asked, recorded.
struct RecordingBackend final : IWallpaperBackend {
    QStringList writes; // "schema key=value"
    QList<QStringList> runs; // program then arguments
    QSet<QString> schemas;
    QSet<QString> programs;
    QByteArray xfceListing;
    DesktopWallpaperResult WriteSettings(const QString& schema, const QList<GSettingsValue>& values) override
    {
        // An unlisted schema is refused before anything is recorded, so an empty writes list
        // proves that no setting was made.
        if (!schemas.contains(schema))
            return DesktopWallpaperResult::NoSchema;
        for (const GSettingsValue& v : values)
            writes << schema + u' ' + v.key + u'=' + v.value;
        return DesktopWallpaperResult::Set;
    }
    bool Run(const QString& program, const QStringList& arguments, QByteArray* output) override
    {
        runs << (QStringList{program} + arguments);
        // Only the listing call, recognised by "-l", gets output. The others are recorded and
        // succeed without any.
        if (output && arguments.contains(QStringLiteral("-l")))
            *output = xfceListing;
        return true;
    }
    // Programs count as present only when a test lists them; a default-built backend has none.
    bool HasProgram(const QString& program) override { return programs.contains(program); }
};

TEST(DesktopWallpaper, TheDesktopIsTakenFromTheSession)
{
    // The session variable is a colon-separated list, and a known name in any place decides:
    // "Budgie:GNOME" gives Gnome although its first entry is not one of the known names. An empty
    // or unknown value gives Unknown.
    const std::pair<const char*, DesktopKind> cases[]{{"GNOME", DesktopKind::Gnome},
        {"ubuntu:GNOME", DesktopKind::Gnome}, {"KDE", DesktopKind::Plasma}, {"XFCE", DesktopKind::Xfce},
        {"X-Cinnamon", DesktopKind::Cinnamon}, {"MATE", DesktopKind::Mate}, {"LXQt", DesktopKind::Unknown},
        {"", DesktopKind::Unknown}, {"Budgie:GNOME", DesktopKind::Gnome}};
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(DesktopKindOf(QString::fromLatin1(name)), kind) << name;
}

TEST(DesktopWallpaper, EachDesktopIsSetThroughItsOwnInterface)
{
    // The path holds what each interface must quote or encode in its own way: Japanese letters, a
    // space, double quotes and an apostrophe.
    const QString picture = QStringLiteral("/home/u/壁紙 \"x\"/a'b.bmp");
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(picture).toEncoded());
    RecordingBackend backend;
    backend.schemas = {QStringLiteral("org.gnome.desktop.background"),
        QStringLiteral("org.cinnamon.desktop.background"), QStringLiteral("org.mate.background")};
    backend.programs = {QStringLiteral("dbus-send"), QStringLiteral("xfconf-query")};

    // GNOME: the picture for both styles, tiled.
    EXPECT_EQ(SetDesktopWallpaper(picture, 1, DesktopKind::Gnome, backend), DesktopWallpaperResult::Set);
    // The order of the writes is compared too. Over the three settings-based desktops, placement 0
    // becomes "centered", 1 "wallpaper" and 2 "stretched".
    EXPECT_EQ(backend.writes,
        (QStringList{QStringLiteral("org.gnome.desktop.background picture-uri=") + uri,
            QStringLiteral("org.gnome.desktop.background picture-uri-dark=") + uri,
            QStringLiteral("org.gnome.desktop.background picture-options=wallpaper")}));
    // Cinnamon: its own schema; MATE: the file's path.
    backend.writes.clear();
    EXPECT_EQ(SetDesktopWallpaper(picture, 2, DesktopKind::Cinnamon, backend), DesktopWallpaperResult::Set);
    EXPECT_EQ(backend.writes,
        (QStringList{QStringLiteral("org.cinnamon.desktop.background picture-uri=") + uri,
            QStringLiteral("org.cinnamon.desktop.background picture-options=stretched")}));
    backend.writes.clear();
    EXPECT_EQ(SetDesktopWallpaper(picture, 0, DesktopKind::Mate, backend), DesktopWallpaperResult::Set);
    EXPECT_EQ(backend.writes,
        (QStringList{QStringLiteral("org.mate.background picture-filename=") + picture,
            QStringLiteral("org.mate.background picture-options=centered")}));
    // The three desktops so far are set through settings alone, without starting a program. It
    // also makes sure that the single run counted next belongs to Plasma.
    EXPECT_TRUE(backend.runs.isEmpty());

    // Plasma: one call of the shell's scripting interface, the path inside a
    // quoted script string.
    EXPECT_EQ(SetDesktopWallpaper(picture, 1, DesktopKind::Plasma, backend), DesktopWallpaperResult::Set);
    ASSERT_EQ(backend.runs.size(), 1);
    const QStringList call = backend.runs.front();
    ASSERT_EQ(call.size(), 8);
    EXPECT_EQ(call.mid(0, 7),
        (QStringList{QStringLiteral("dbus-send"), QStringLiteral("--session"),
            QStringLiteral("--print-reply"), QStringLiteral("--dest=org.kde.plasmashell"),
            QStringLiteral("--type=method_call"), QStringLiteral("/PlasmaShell"),
            QStringLiteral("org.kde.PlasmaShell.evaluateScript")}));
    const QString script = call[7];
    ASSERT_TRUE(script.startsWith(QStringLiteral("string:")));
    // The quoted name is the one JSON (and so the script) reads back as the file's URL.
    const qsizetype open = script.indexOf(u'[');
    // The script holds the URL as a one-element array followed by [0]. The cut runs from the
    // opening bracket to the closing one inclusive, hence the + 1, which leaves a complete JSON
    // array to parse.
    const qsizetype close = script.indexOf(QStringLiteral("][0]"));
    ASSERT_GT(close, open);
    const QJsonDocument literal = QJsonDocument::fromJson(script.mid(open, close - open + 1).toUtf8());
    ASSERT_TRUE(literal.isArray());
    EXPECT_EQ(QUrl(literal.array().at(0).toString()).toLocalFile(), picture);
    EXPECT_TRUE(script.contains(QStringLiteral("d.writeConfig(\"FillMode\", 3)")));
    // With the escaped quotes removed, the quotes left are those that delimit strings in the
    // script. An unescaped quote from the file name would raise the count.
    EXPECT_EQ(QString(script).remove(QStringLiteral("\\\"")).count(u'"'), 12 + 2)
        << "the name's quotes are escaped inside the string";

    // Xfce: every monitor's and workspace's picture and style.
    backend.runs.clear();
    // The second monitor lists no image-style, yet one is expected for it below, so the style's
    // path is derived from last-image. The desktop-icons entry must be passed over.
    backend.xfceListing = "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                          "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\n"
                          "/backdrop/screen0/monitoreDP-1/workspace1/last-image\n/desktop-icons/style\n";
    EXPECT_EQ(SetDesktopWallpaper(picture, 2, DesktopKind::Xfce, backend), DesktopWallpaperResult::Set);
    const QString xfconf = QStringLiteral("xfconf-query");
    const QString channel = QStringLiteral("xfce4-desktop");
    // Builds the expected call for one property. The -n switch lets xfconf-query create a property
    // that does not exist yet, which needs the type given with -t.
    auto set = [&](const char* property, const char* type, const QString& value) {
        return QStringList{xfconf, QStringLiteral("-c"), channel, QStringLiteral("-p"),
            QString::fromLatin1(property), QStringLiteral("-n"), QStringLiteral("-t"),
            QString::fromLatin1(type), QStringLiteral("-s"), value};
    };
    // The listing comes first, as it supplies the paths; then picture and style follow in pairs,
    // in listing order. Placement 2 becomes style 3.
    EXPECT_EQ(backend.runs,
        (QList<QStringList>{{xfconf, QStringLiteral("-c"), channel, QStringLiteral("-l")},
            set("/backdrop/screen0/monitorHDMI-1/workspace0/last-image", "string", picture),
            set("/backdrop/screen0/monitorHDMI-1/workspace0/image-style", "int", QStringLiteral("3")),
            set("/backdrop/screen0/monitoreDP-1/workspace1/last-image", "string", picture),
            set("/backdrop/screen0/monitoreDP-1/workspace1/image-style", "int", QStringLiteral("3"))}));

    // Missing settings or tools say so; an unknown desktop is not tried.
    RecordingBackend bare;
    // The bare backend knows no schemas and no programs. A missing program is reported with the
    // same NoSchema result as a missing schema.
    EXPECT_EQ(SetDesktopWallpaper(picture, 0, DesktopKind::Gnome, bare), DesktopWallpaperResult::NoSchema);
    EXPECT_EQ(SetDesktopWallpaper(picture, 0, DesktopKind::Plasma, bare), DesktopWallpaperResult::NoSchema);
    EXPECT_EQ(SetDesktopWallpaper(picture, 0, DesktopKind::Xfce, bare), DesktopWallpaperResult::NoSchema);
    // Uses the fully equipped backend, so the refusal can come only from the unknown desktop and
    // not from something missing.
    EXPECT_EQ(
        SetDesktopWallpaper(picture, 0, DesktopKind::Unknown, backend), DesktopWallpaperResult::Unsupported);
    // Run records each call it gets, so an empty list shows that the tools were looked for first
    // and not simply started.
    EXPECT_TRUE(bare.runs.isEmpty());
    EXPECT_TRUE(bare.writes.isEmpty());
}

} // namespace
