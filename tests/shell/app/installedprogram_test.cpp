// The program as `cmake --install` lays it out under a prefix of the test's own:
// the files the desktop reads pass the desktop's own validators, the installed
// program runs from its link, and a picture opened through the desktop's
// opener (xdg-open, with the program as the default for JPEG) reaches the
// running instance.
#include "shell/mainframe/externalrequests.h"
#include "shell/mainframe/mainframe.h"
#include "shell/requests/instancelock.h"
#include "shell/requests/requestbusy.h"
#include "shell/requests/requestmessages.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray output;
};

// Runs a tool to its end; its exit code and what it printed (both streams).
ToolRun runTool(const QString& program, const QStringList& args,
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ToolRun run;
    if (!p.waitForStarted() || !p.waitForFinished(300000)) {
        run.output = p.errorString().toUtf8();
        return run;
    }
    run.output = p.readAll();
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return run;
}

class InstalledProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // As a package is made: the prefix of the installed system, staged
        // below a folder of the test's own; stripped, as a package ships it.
        m_stage = testsupport::MakeTempDir(QStringLiteral("stage"));
        m_prefix = m_stage + QStringLiteral("/usr");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), m_stage);
        const ToolRun install = runTool(QStringLiteral(ORRINDA_CMAKE_COMMAND),
            {QStringLiteral("--install"), QStringLiteral(ORRINDA_BUILD_ROOT), QStringLiteral("--prefix"),
                QStringLiteral("/usr"), QStringLiteral("--strip")},
            env);
        ASSERT_EQ(install.exitCode, 0) << install.output.constData();
        // The program folder lies below the library folder, whatever its name
        // (lib, lib64, lib/<triplet>).
        const QString link = m_prefix + QStringLiteral("/bin/orrinda");
        m_program = QFileInfo(link).canonicalFilePath();
    }

    QString m_stage;
    QString m_prefix;
    QString m_program;
};

} // namespace

TEST_F(InstalledProgramTest, EverythingLandsUnderThePrefixAndPassesTheDesktopsValidators)
{
    // Nothing outside the prefix.
    EXPECT_EQ(QDir(m_stage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{QStringLiteral("usr")});

    // The command is a link into the program folder, and the program folder
    // holds what the program reads beside itself.
    EXPECT_TRUE(QFileInfo(m_prefix + QStringLiteral("/bin/orrinda")).isSymLink());
    ASSERT_TRUE(QFileInfo(m_program).isExecutable()) << qPrintable(m_program);
    ASSERT_TRUE(m_program.startsWith(m_prefix + u'/'));
    const QString programDir = QFileInfo(m_program).absolutePath() + u'/';
    for (const char* name : {"lockpeek", "orrinda_scanreader", "liborrinda_magick.so", "liborrinda_exif.so",
             "liborrinda_media.so", "liborrinda_network.so", "db/QF_desktop.mdb", "db/QF_desktop_v2.mdb",
             "db/QF_local.mdb", "AppReg.dat", "Orrinda.ini", "oqf_holiday.csv", "oqf_carrier.csv",
             "oqf_model.csv", "TrPrintPaperInfo.dat", "readme.txt", "SlideshowSample.bmp", "orrinda.png",
             "help/index.html", "HTML/bg_blue.gif", "HTML/MovieIcon.bmp", "TrBkImage/back_blue.bmp",
             "bitmaps/html_layout0.png"}) {
        EXPECT_TRUE(QFileInfo(programDir + QLatin1String(name)).isFile()) << name;
    }
    // The first start finds the pictures album beside the program folder.
    EXPECT_TRUE(QFileInfo(programDir + QStringLiteral("../oqf_pictures/QF_desktop.mdb")).isFile());
    // Nothing the program runs points back into the build tree.
    for (const char* name : {"orrinda", "liborrinda_magick.so", "lockpeek"}) {
        const ToolRun elf
            = runTool(QStringLiteral("readelf"), {QStringLiteral("-d"), programDir + QLatin1String(name)});
        EXPECT_EQ(elf.exitCode, 0) << elf.output.constData();
        EXPECT_FALSE(elf.output.contains(ORRINDA_BUILD_ROOT)) << name << elf.output.constData();
    }

    const QString entry = m_prefix + QStringLiteral("/share/applications/orrinda.desktop");
    const QString metainfo = m_prefix + QStringLiteral("/share/metainfo/com.tavrenco.Orrinda.metainfo.xml");
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QImage icon(m_prefix + QStringLiteral("/share/icons/hicolor/%1x%1/apps/orrinda.png").arg(size));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }
    const ToolRun desktop = runTool(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output.constData();
    EXPECT_TRUE(desktop.output.trimmed().isEmpty()) << desktop.output.constData();
    const ToolRun appstream = runTool(
        QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    EXPECT_EQ(appstream.exitCode, 0) << appstream.output.constData();

    // The entry's keys, as the desktop reads them (";" separates a list's values
    // there, where an INI reader would take it for a comment).
    QMap<QString, QString> keys;
    for (const QString& line : QString::fromUtf8(testsupport::ReadBytes(entry)).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    EXPECT_EQ(keys.value(QStringLiteral("Exec")), QStringLiteral("orrinda %F"));
    EXPECT_EQ(keys.value(QStringLiteral("Icon")), QStringLiteral("orrinda"));
    const QStringList types = keys.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
    for (const char* type : {"image/jpeg", "image/png", "image/tiff", "video/mp4", "video/quicktime"})
        EXPECT_TRUE(types.contains(QLatin1String(type))) << type;

    // The installed program runs from its link: asked to register itself, it
    // writes the user's entry naming the installed program, and ends.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString data = testsupport::MakeTempDir(QStringLiteral("data"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    const ToolRun registered
        = runTool(m_prefix + QStringLiteral("/bin/orrinda"), {QStringLiteral("-regserver")}, env);
    EXPECT_EQ(registered.exitCode, 0) << registered.output.constData();
    const QByteArray own = testsupport::ReadBytes(data + QStringLiteral("/applications/orrinda.desktop"));
    EXPECT_TRUE(own.contains("Exec=" + QFile::encodeName(m_program) + " %F")) << own.constData();
    EXPECT_TRUE(own.contains("image/jpeg;")) << own.constData();
}

TEST_F(InstalledProgramTest, APictureOpenedFromTheDesktopReachesTheRunningInstance)
{
    ASSERT_FALSE(m_program.isEmpty());
    const quint8 savedBusy = g_bRequestBusy;
    g_bRequestBusy = 1; // only queued, as during any operation
    CInstanceLock lock(requests::Name(requests::kInstanceLockName));
    ASSERT_TRUE(lock.TryLock());
    CMainFrame frame(nullptr);
    ASSERT_TRUE(frame.Create());
    ASSERT_TRUE(frame.Requests().ListenForRequests());

    // A desktop session of the test's own: the installed entry on the data
    // path, the program on the command path, and the program chosen for JPEG
    // pictures as a user chooses it. xdg-open's generic way (no desktop named)
    // runs the entry's command itself.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_DIRS"), m_prefix + QStringLiteral("/share:/usr/share"));
    env.insert(
        QStringLiteral("PATH"), m_prefix + QStringLiteral("/bin:") + env.value(QStringLiteral("PATH")));
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    env.remove(QStringLiteral("DESKTOP_SESSION"));
    env.remove(QStringLiteral("BROWSER"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    const ToolRun chosen = runTool(QStringLiteral("xdg-mime"),
        {QStringLiteral("default"), QStringLiteral("orrinda.desktop"), QStringLiteral("image/jpeg")}, env);
    ASSERT_EQ(chosen.exitCode, 0) << chosen.output.constData();
    const ToolRun asked = runTool(QStringLiteral("xdg-mime"),
        {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("image/jpeg")}, env);
    ASSERT_EQ(asked.output.trimmed(), QByteArray("orrinda.desktop")) << asked.output.constData();

    const QString picture
        = testsupport::MakeTempDir(QStringLiteral("pictures")) + QStringLiteral("/旅行 1.jpg");
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 60));
    ASSERT_TRUE(image.save(picture, "JPEG"));

    QProcess open;
    open.setProcessEnvironment(env);
    open.setProcessChannelMode(QProcess::MergedChannels);
    open.start(QStringLiteral("xdg-open"), {picture});
    ASSERT_TRUE(open.waitForStarted());
    // The hand-over arrives on this process's event loop.
    const QString expected = u'"' + picture + u'"';
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return frame.Requests().m_saCommandLineQueue.contains(expected); }, 120000))
        << qPrintable(frame.Requests().m_saCommandLineQueue.join(u'|'));
    EXPECT_TRUE(open.waitForFinished(120000));
    EXPECT_EQ(open.exitCode(), 0) << open.readAll().constData();
    g_bRequestBusy = savedBusy;
}
