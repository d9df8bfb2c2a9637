#include "pipeline/transfer/sendmail.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "store/items/officeapps.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

namespace {

// The exit status of "xdg-email" when no tool to compose a message is found.
constexpr int kNoMailProgramExit = 3;

int& handOverWait()
{
    // Mail programs started afresh by the hand-over keep it running as long as
    // they are open, so the call waits only for a quick answer.
    static int ms = 10000;
    return ms;
}

// The main window stays disabled while the mail program composes, as with any
// modal dialog of the program.
class DisabledMainWindow
{
public:
    DisabledMainWindow()
        : m_window(MainWindow())
    {
        if (m_window && m_window->isEnabled())
            m_window->setEnabled(false);
        else
            m_window = nullptr;
    }
    ~DisabledMainWindow()
    {
        if (m_window) {
            m_window->setEnabled(true);
            m_window->activateWindow();
        }
    }
    DisabledMainWindow(const DisabledMainWindow&) = delete;
    DisabledMainWindow& operator=(const DisabledMainWindow&) = delete;

private:
    QWidget* m_window;
};

} // namespace

QString MailUnavailableMessage()
{
    return MailHandOverMissingMessage();
}

QString NoMailProgramMessage()
{
    return QStringLiteral("メールプログラムが見つかりません。\n"
                          "メールプログラムをインストールし、既定のメールプログラムに設定して下さい。");
}

QString MailSendFailedMessage()
{
    return QStringLiteral("メールを送信できませんでした。");
}

void SetMailHandOverWaitForTests(int milliseconds)
{
    handOverWait() = milliseconds;
}

void SendMailMapi(const QStringList& paths, int count)
{
    WaitCursor cursor;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty()) {
        BringMainWindowToFront();
        ShowMessage(MailUnavailableMessage(), QString(), MB_ICONEXCLAMATION);
        return;
    }

    QStringList args;
    const qsizetype n = std::min<qsizetype>(std::max(count, 0), paths.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Absolute paths only: a name can never be taken for an option.
        args << QStringLiteral("--attach") << QFileInfo(paths[i]).absoluteFilePath();
    }

    // The process outlives this call when the mail program keeps it running; it
    // then removes itself once it ends.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(args);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());

    bool finished = false;
    bool failed = false;
    bool noMailProgram = false;
    {
        DisabledMainWindow modal;
        QEventLoop loop;
        QObject::connect(process, &QProcess::finished, &loop, [&](int exitCode, QProcess::ExitStatus status) {
            finished = true;
            failed = status != QProcess::NormalExit || exitCode != 0;
            // The hand-over answers 3 when it found no program to take a
            // new message.
            noMailProgram = status == QProcess::NormalExit && exitCode == kNoMailProgramExit;
            loop.quit();
        });
        QObject::connect(process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                finished = true;
                failed = true;
                loop.quit();
            }
        });
        QTimer::singleShot(handOverWait(), &loop, &QEventLoop::quit);
        process->start();
        if (!finished)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (finished) {
        process->deleteLater();
    } else {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }
    // A cancel in the mail program is the user's choice and passes silently; the
    // hand-over itself answers non-zero only when it could not pass the message on.
    if (failed) {
        BringMainWindowToFront();
        ShowMessage(
            noMailProgram ? NoMailProgramMessage() : MailSendFailedMessage(), QString(), MB_ICONEXCLAMATION);
    }
}
