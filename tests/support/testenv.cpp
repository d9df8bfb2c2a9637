/*
 * Lets a test drive modal dialogs, rerun its own program as a child process, record message boxes
 * and handle small files. Parent and child agree through one environment variable: the parent puts
 * an entry's name in it and starts its own executable, whose main asks ChildEntryToRun what to
 * run. That lookup reads a map which ChildEntry objects fill during static initialisation.
 * MessageRecorder answers the program's boxes for as long as it lives, so no window has to be
 * clicked.
 */
#include "support/testenv.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <map>
#include <string>

namespace testsupport {

// Call this before the code that opens the dialog: exec() blocks its caller, but the timer still
// fires inside the dialog's own loop. The timer has no parent and deletes itself after a match, so
// the returned pointer is valid only until then.
QObject* WhenModal(const char* className, std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, className, action] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || (className && !w->inherits(className)))
            return;
        // Stopped before the action, which may run an event loop of its own and would otherwise be
        // entered again at the next tick. Deletion is deferred because this lambda belongs to the
        // timer's connection.
        timer->stop();
        timer->deleteLater();
        action(w);
    });
    timer->start();
    return timer;
}

void ChooseFileAndAccept(QFileDialog* dialog, const QString& path)
{
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    else
        dialog->selectFile(path);
    // Queued, so the caller's action returns before the dialog closes; invoked by name because
    // accept is protected in QFileDialog.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
}

namespace {

const char* const kChildVariable = "ORRINDA_TEST_CHILD";

std::map<std::string, ChildEntryFunction>& childEntries()
{
    // Made at first use, since ChildEntry objects in other source files may be constructed before
    // this file's statics.
    static std::map<std::string, ChildEntryFunction> entries;
    return entries;
}

} // namespace

ChildEntry::ChildEntry(const char* name, int (*entry)())
{
    childEntries()[name] = entry;
}

ChildEntryFunction ChildEntryToRun()
{
    const QByteArray name = qgetenv(kChildVariable);
    if (name.isEmpty())
        return nullptr;
    const auto it = childEntries().find(name.toStdString());
    return it == childEntries().end() ? nullptr : it->second;
}

int RunChildEntry(const char* name, QProcessEnvironment env, QByteArray* output, int timeoutMs)
{
    env.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(name));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    // This wait serves none of this process's events. On a timeout the child is killed and reaped,
    // and *output stays untouched.
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    if (output)
        *output = child.readAllStandardOutput();
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

void StartChildEntry(const char* name, QProcessEnvironment env, QProcess& child)
{
    env.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(name));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
}

int RunChildEntryServingEvents(const char* name, QProcessEnvironment env, QByteArray* output,
    const QString& workingFolder, int timeoutMs)
{
    env.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(name));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!workingFolder.isEmpty())
        child.setWorkingDirectory(workingFolder);
    child.start(QCoreApplication::applicationFilePath(), {});
    QDeadlineTimer deadline(timeoutMs);
    while (!child.waitForFinished(5)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The child's end may be noticed inside processEvents; waitForFinished then returns false,
        // so the state is checked as well.
        if (deadline.hasExpired() || child.state() == QProcess::NotRunning)
            break;
    }
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    // Whatever the child asked for last is served too.
    QCoreApplication::processEvents();
    if (output)
        *output = child.readAllStandardOutput();
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

QString MakeTempDir(const QString& hint)
{
    static std::atomic<int> counter{0};
    const QString path = TestRoot() + QStringLiteral("/work/%1-%2").arg(hint).arg(++counter);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// m_scope is the last member: the sink is registered once both containers exist, and unregistered
// before they are destroyed.
MessageRecorder::MessageRecorder()
    : m_scope(SeamSet().set<IMessageSink>(this))
{
}

MessageRecorder::~MessageRecorder() = default;

int MessageRecorder::Show(const MessageRequest& r)
{
    m_messages.push_back(r);
    // A queued answer is returned whatever buttons the box has.
    if (!m_answers.empty()) {
        const int id = m_answers.front();
        m_answers.pop_front();
        return id;
    }
    // The mask drops icon and other flags, so MB_YESNO | MB_ICONWARNING still answers IDYES.
    switch (r.type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return int(IDYES);
    case MB_RETRYCANCEL:
        return int(IDRETRY);
    default:
        return int(IDOK);
    }
}

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace testsupport
