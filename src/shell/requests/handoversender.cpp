/*
 * Passes a second start's request to the instance already running. A scan goes out as two bare
 * messages; the kinds that carry text get a message name and one joined command line, sent
 * together. Only that second path can fail visibly, with a message box and the result 1.
 */
#include "shell/requests/handoversender.h"

#include "platform/ui/messagebox.h"
#include "shell/mainframe/commandids.h"
#include "shell/requests/requestmessages.h"
#include "store/system/handover.h"

#include <QDir>

namespace {

QString quoted(const QString& argument)
{
    return argument.contains(QLatin1Char(' ')) || argument.contains(QLatin1Char('\t'))
        ? QLatin1Char('"') + argument + QLatin1Char('"')
        : argument;
}

} // namespace

QString RequestMessage(StartRequest request)
{
    switch (request) {
    case StartRequest::PX2Import:
        return requests::Name(requests::kPX2Convert);
    case StartRequest::Import:
        return requests::Name(requests::kKEZImport);
    case StartRequest::CardImport:
        return requests::Name(requests::kDCFImport);
    case StartRequest::UrlImport:
        return requests::Name(requests::kURLImport);
    case StartRequest::FileList:
        return requests::Name(requests::kCommandLineImport);
    case StartRequest::None:
    case StartRequest::Scanning:
        break;
    }
    return {};
}

// Which arguments are made absolute depends on the request: each one of a file list, but for a
// card import only the first that is not blank, past its three-character prefix. With /media as
// the working folder, "/D:card" becomes "/D:/media/card".
QString HandOverCommandLine(const StartArguments& start, const QString& workingFolder)
{
    QStringList parts;
    const QDir here(workingFolder);
    for (const QString& argument : start.arguments) {
        if (argument.trimmed().isEmpty())
            continue;
        QString a = argument;
        if (start.request == StartRequest::FileList && QDir::isRelativePath(a))
            a = QDir::cleanPath(here.absoluteFilePath(a));
        // The card's mount folder follows "/D:" in the same argument.
        if (start.request == StartRequest::CardImport && parts.isEmpty() && a.size() > 3
            && QDir::isRelativePath(a.mid(3)))
            a = a.left(3) + QDir::cleanPath(here.absoluteFilePath(a.mid(3)));
        // Quoting comes last because the working folder may have brought blanks into the path.
        parts << quoted(a);
    }
    return parts.join(QLatin1Char(' '));
}

int HandOverRequest(const StartArguments& start, const QString& workingFolder, ipc::IMessageTarget& target,
    ipc::IMessageTarget& untimedTarget)
{
    if (start.request == StartRequest::None)
        return 0;
    // Both send results are dropped, so a scan request returns 0 whatever they report.
    if (start.request == StartRequest::Scanning) {
        // The choice of scanner ends before the scan is asked for: no scan starts
        // under the choice dialog.
        (void)untimedTarget.Send(requests::Name(requests::kCommand), cmd::SelectScanner, 0);
        (void)target.Send(requests::Name(requests::kHotScan), 0, 0);
        return 0;
    }
    const QString text = HandOverCommandLine(start, workingFolder);
    // An answer of 0 means the text was handed over; any other value leads to the message below.
    if (SendCommandLineToInstance(target, RequestMessage(start.request), text) == 0)
        return 0;
    const QString failure = start.request == StartRequest::PX2Import
        ? QStringLiteral("コンバートに失敗しました。")
        : QStringLiteral("インポートに失敗しました。");
    ShowMessage(failure, AppTitle(), MB_OK);
    return 1;
}
