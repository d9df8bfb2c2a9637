#include "platform/ui/desktopopen.h"

#include <QCoreApplication>
#include <QProcess>
#include <memory>

QProcess* StartWatched(const QString& program, const QStringList& arguments, std::function<void()> failed)
{
    // No parent: a parent's end would end the process with it, and a viewer or
    // an office window the user is working in must outlive this program.
    auto* process = new QProcess;
    // Its output is of no use here and must not fill a pipe nobody reads.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto report = std::make_shared<std::function<void()>>(std::move(failed));
    auto fail = [report] {
        if (*report) {
            const auto call = std::move(*report);
            *report = nullptr; // a failed start may be reported twice
            call();
        }
    };
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, fail](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                fail();
                process->deleteLater();
            }
        });
    QObject::connect(
        process, &QProcess::finished, process, [process, fail](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || code != 0)
                fail();
            process->deleteLater();
        });
    process->start(program, arguments);
    return process;
}

namespace {

std::function<void(const QString&)>& ownOpener()
{
    static std::function<void(const QString&)> opener;
    return opener;
}

} // namespace

void SetDesktopOpener(std::function<void(const QString& path)> opener)
{
    ownOpener() = std::move(opener);
}

QProcess* OpenWithDesktop(const QString& path, std::function<void()> failed)
{
    if (ownOpener()) {
        ownOpener()(path);
        return nullptr;
    }
    return StartWatched(QStringLiteral("xdg-open"), {path}, std::move(failed));
}
