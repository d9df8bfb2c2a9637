#pragma once
// Handing a second instance's command line to the running instance: the text
// travels in a small named shared-memory block ("PX3SHAREDFILE" and a number from
// 0 to 9999, the first free one), holding the CP932 bytes and a zero byte and
// nothing else; the block's number rides on a message sent synchronously to the
// running instance, which reads the block while it handles the message. The block
// lives only while that send runs.
#include "platform/ipc/localchannel.h"

#include <QString>

// Writes the command line into the first free block, sends the message to the
// target with the block's number as wParam and 0 as lParam, and waits until it
// has been handled; then lets the block go. 0 when the running instance took the
// message, 1 when no block could be made or the message was not taken (nobody
// answering, or no answer in the target's time).
int SendCommandLineToInstance(
    ipc::IMessageTarget& target, const QString& message, const QString& commandLine);

// The text of block n, read up to its first zero byte and never past its end. The
// one-character text "\x01" when block n does not exist or cannot be opened:
// callers take it to mean that nothing was handed over.
QString ReadSharedFileString(qint64 n);
