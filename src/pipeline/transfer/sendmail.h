#pragma once
// Hands files to the user's mail program as the attachments of a new message,
// with no subject, text or recipients: the user completes the message there.
//
// The desktop's mail hand-over is "xdg-email", started with an argument list
// (never through a shell), so no character of a file name can change the
// command.
#include <QString>
#include <QStringList>

// The message shown when no mail program can be reached.
QString MailUnavailableMessage();
// The message shown when the desktop has no mail program to take the message.
QString NoMailProgramMessage();
// The message shown when the mail program refused the message.
QString MailSendFailedMessage();

// Sends the first `count` paths (all of them when count is larger). Reports a
// missing mail hand-over and a failed hand-over with a message; returns nothing.
void SendMailMapi(const QStringList& paths, int count);

// Tests: how long the call waits for the hand-over before leaving the mail
// program running on its own (milliseconds).
void SetMailHandOverWaitForTests(int milliseconds);
