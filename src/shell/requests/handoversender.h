#pragma once
// The second start's side of the hand-over: what it sends the running instance
// for each kind of request, and the command-line text it hands over.
#include "platform/ipc/localchannel.h"
#include "shell/app/startarguments.h"

#include <QString>

// The message that carries a request of the kind (empty for None and Scanning,
// which carry no text).
QString RequestMessage(StartRequest request);

// The command line as it is handed over: the arguments joined by blanks, each
// one that holds a blank in double quotes, so that the receiver splits them as
// they were given. A file list's relative paths are made absolute against the
// sender's working folder first (the receiver's folder is another).
QString HandOverCommandLine(const StartArguments& start, const QString& workingFolder);

// Hands the request to the running instance behind target. untimedTarget takes
// the scanner choice, which waits as long as the user chooses. A failed
// hand-over shows its message (caption: the application title). Returns 0 when
// handed over (or nothing was to be handed over), 1 on failure.
int HandOverRequest(const StartArguments& start, const QString& workingFolder, ipc::IMessageTarget& target,
    ipc::IMessageTarget& untimedTarget);
