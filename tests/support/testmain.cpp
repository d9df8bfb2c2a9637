// Test main for every test program: gives the run a private home (settings,
// per-user folders and the runtime folder all point into a temporary folder),
// runs headless, and makes sure no message box can ever block.
#ifndef ORRINDA_TEST_DAO_ONLY
#include "platform/crypto/kdfcost.h"
#include "platform/video/mediabackend.h"
#endif
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {
QString g_root;

// Any box that a test does not record itself is answered at once.
class AnsweringSink final : public IMessageSink
{
public:
    int Show(const MessageRequest& m) override
    {
        fprintf(stderr, "[message] %s: %s\n", qPrintable(m.caption), qPrintable(m.text));
        return (m.type & MB_TYPEMASK) == MB_YESNO || (m.type & MB_TYPEMASK) == MB_YESNOCANCEL ? int(IDYES)
                                                                                              : int(IDOK);
    }
};
} // namespace

namespace testsupport {
QString TestRoot()
{
    return g_root;
}
} // namespace testsupport

int main(int argc, char** argv)
{
    // ImageMagick on one thread (unless the run says otherwise): a filter call
    // on every core first clears a pixel list per thread, which for the tests'
    // small pictures cost several times the filtering itself, and far more
    // with other tests running beside. The results do not depend on it.
    setenv("MAGICK_THREAD_LIMIT", "1", 0);
    // Keys derived at the lowest cost: the derivation's strength is no subject of
    // these tests (one test encrypts at the program's own cost), and at full cost
    // it took most of the suite's time. Children derive as their parent does.
#ifndef ORRINDA_TEST_DAO_ONLY // (the album-file layer's tests, built alone)
    SetEncryptKdfCostForTests({1, 8192});
    // Movies play through the back end the program picks at its start.
    UseDefaultMediaBackend();
#endif
    // A child started by RunChildEntry runs its one entry in the environment its
    // parent gave it.
    if (const testsupport::ChildEntryFunction entry = testsupport::ChildEntryToRun()) {
        if (!getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static AnsweringSink answering;
        RegisterSeams(SeamSet().set<IMessageSink>(&answering));
        QApplication app(argc, argv);
        return entry();
    }
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing |= std::strcmp(argv[i], "--gtest_list_tests") == 0;
    ::testing::InitGoogleTest(&argc, argv);

    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/orrinda-test-XXXXXX"));
    g_root = root.path();
    const QByteArray r = QFile::encodeName(g_root);
    QDir().mkpath(g_root + QStringLiteral("/home/Documents"));
    QDir().mkpath(g_root + QStringLiteral("/home/Desktop"));
    QDir().mkpath(g_root + QStringLiteral("/runtime"));
    ::chmod((r + "/runtime").constData(), 0700);
    setenv("HOME", (r + "/home").constData(), 1);
    setenv("XDG_CONFIG_HOME", (r + "/config").constData(), 1);
    setenv("XDG_CONFIG_DIRS", (r + "/sysconfig").constData(), 1);
    setenv("XDG_DATA_HOME", (r + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", (r + "/cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (r + "/runtime").constData(), 1);
    setenv("XDG_DOCUMENTS_DIR", (r + "/home/Documents").constData(), 1);
    setenv("XDG_DESKTOP_DIR", (r + "/home/Desktop").constData(), 1);
    setenv("TZ", "JST-9", 1);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Machine-wide settings go to the run's own folder too: Qt takes the system
    // scope from a fixed folder (/etc/xdg), not from XDG_CONFIG_DIRS, and a run
    // as root would write there.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::SystemScope, g_root + QStringLiteral("/sysconfig"));

    static AnsweringSink answering;
    RegisterSeams(SeamSet().set<IMessageSink>(&answering));

    std::unique_ptr<QApplication> app;
    if (!listing)
        app = std::make_unique<QApplication>(argc, argv);
    return RUN_ALL_TESTS();
}
