#include "shell/app/startarguments.h"

namespace {

// "-Name" or "/Name", the name in any letter case.
bool isFlag(const QString& argument, QLatin1StringView name)
{
    return (argument.startsWith(u'-') || argument.startsWith(u'/'))
        && argument.mid(1).compare(name, Qt::CaseInsensitive) == 0;
}

StartRequest requestOf(const QString& first, const QString& commandLine)
{
    // The switches keep their letter case, as the requesting tools write them.
    if (first == u"/Scanning")
        return StartRequest::Scanning;
    if (first == u"/PX2.Import")
        return StartRequest::PX2Import;
    if (first == u"/Import")
        return StartRequest::Import;
    // The card's drive follows the switch directly ("/D:E:\").
    if (first.startsWith(u"/D:"))
        return StartRequest::CardImport;
    if (first == u"/Url")
        return StartRequest::UrlImport;
    return commandLine.trimmed().isEmpty() ? StartRequest::None : StartRequest::FileList;
}

} // namespace

StartArguments ParseStartArguments(const QStringList& arguments)
{
    StartArguments a;
    a.arguments = arguments;
    a.commandLine = arguments.join(u' ');
    const QString first = arguments.value(0);
    if (isFlag(first, QLatin1StringView("UnregServer")))
        a.registration = RegistrationSwitch::Unregister;
    else if (isFlag(first, QLatin1StringView("RegServer")))
        a.registration = RegistrationSwitch::Register;
    a.embedding
        = isFlag(first, QLatin1StringView("Embedding")) || isFlag(first, QLatin1StringView("Automation"));
    a.request = requestOf(first, a.commandLine);
    return a;
}
