#pragma once
// Handing a second instance's command line to the running instance: the text
// travels in a small numbered block ("PX3SHAREDFILE" and a number from 0 to 9999,
// the first free one) holding the text's UTF-8 bytes and a zero byte and nothing
// else; the block's number rides on a message sent synchronously to the running
// instance, which reads the block while it handles the message.
//
// A block is a file of the user's own in the channel's runtime folder (see
// localchannel.h: the user's alone, mode 0700). Its sender makes it with an
// exclusive create, so no other sender can take the same number while it
// lives, and only its sender removes it, once the reader has answered. UTF-8
// carries every name a file system holds as text, where a code page would turn
// the characters it lacks into "?".
#include "platform/ipc/localchannel.h"

#include <QString>

// Writes the command line into the first free block, sends the message to the
// target with the block's number as wParam and 0 as lParam, and waits until it
// has been handled; then removes the block. 0 when the running instance took the
// message, 1 when no block could be made or the message was not taken (nobody
// answering, or no answer in the target's time).
int SendCommandLineToInstance(
    ipc::IMessageTarget& target, const QString& message, const QString& commandLine);

// The text of block n, read up to its first zero byte and never past its end. The
// one-character text "\x01" when block n does not exist or cannot be opened:
// callers take it to mean that nothing was handed over.
QString ReadSharedFileString(qint64 n);

// The path of block n in the runtime folder ("" when there is no usable folder
// or n is out of range).
QString SharedFilePath(qint64 n);
