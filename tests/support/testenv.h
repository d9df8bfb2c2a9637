#pragma once
// Shared test helpers: a private home for the whole test run, a recorder for the
// program's message boxes, and small file helpers.
#include "platform/ui/messagebox.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

class QProcess;
class QFileDialog;
class QWidget;
#include <deque>
#include <functional>
#include <vector>

namespace testsupport {

// The run's private root folder (HOME, XDG_* point into it); made by the test main.
QString TestRoot();

// A fresh, empty folder below the run's root for one test; removed at the end of
// the run with the root.
QString MakeTempDir(const QString& hint = QStringLiteral("t"));

// The fake message sink: records every message box shown while it lives (it
// installs itself with a scoped registration) and answers them: queued answers
// first, then the box's default (IDOK, IDYES ...).
class MessageRecorder : public IMessageSink
{
public:
    MessageRecorder();
    ~MessageRecorder() override;
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    void queueAnswer(int id) { m_answers.push_back(id); }
    const std::vector<MessageRequest>& messages() const { return m_messages; }
    size_t count() const { return m_messages.size(); }
    QString lastText() const { return m_messages.empty() ? QString() : m_messages.back().text; }
    QString lastCaption() const { return m_messages.empty() ? QString() : m_messages.back().caption; }
    void clear() { m_messages.clear(); }
    int Show(const MessageRequest& request) override;

private:
    std::vector<MessageRequest> m_messages;
    std::deque<int> m_answers;
    ScopedSeams m_scope;
};

// Calls the function with the active modal widget once one of that class (any
// class for null) is shown, polling the event loop; then stops looking. For
// driving a dialog's own modal loop from the test. The returned watch may be
// deleted to stop looking for a dialog that should never have come.
QObject* WhenModal(const char* className, std::function<void(QWidget*)> action);

// Puts the path in a file dialog's name box, as a user typing it would, and
// accepts the dialog at the next turn of its loop. QFileDialog::selectFile
// leaves the box alone while it has the focus, which it has as soon as the
// dialog is the active window: a test that only selected the file would save
// under the offered name whenever its dialog became active first.
void ChooseFileAndAccept(QFileDialog* dialog, const QString& path);

// A piece of a test that must run in a process of its own (it changes the
// process's time zone, folders or settings). Registered by name at static
// initialisation; RunChildEntry starts this test program anew to run it, and the
// child keeps the environment it is given instead of making a private home.
class ChildEntry
{
public:
    ChildEntry(const char* name, int (*entry)());
};
// Runs the named entry in a child process with that environment; its exit code,
// or -1 when it crashed or did not end within the time. Its standard output goes
// to *output.
int RunChildEntry(const char* name, QProcessEnvironment env, QByteArray* output, int timeoutMs = 120000);
// Starts the named entry in a child process with that environment and
// returns at once; the caller waits for it, or ends it.
void StartChildEntry(const char* name, QProcessEnvironment env, QProcess& child);
// The same, with this process's events served while the child runs (the child
// talks to windows of this process).
int RunChildEntryServingEvents(const char* name, QProcessEnvironment env, QByteArray* output,
    const QString& workingFolder = QString(), int timeoutMs = 120000);
// In such a child: the entry to run; null in a normal test run.
using ChildEntryFunction = int (*)();
ChildEntryFunction ChildEntryToRun();

QByteArray ReadBytes(const QString& path);
bool WriteBytes(const QString& path, const QByteArray& bytes);

} // namespace testsupport
