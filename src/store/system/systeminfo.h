#pragma once
// Who and where the program runs, how much room a file system has, and short
// Japanese texts for the Windows error codes that the file functions report.
#include <QString>

// The operating-system generation code that callers compare with ranges (7 to 11
// the NT family, 9 and up 2000 or later, 10 XP). This system always counts as the
// newest generation, 11.
int GetWindowsVersionCode();

// The host name, whole; "" when it cannot be read.
QString GetMachineName();
// The login name of the effective user; "" when it cannot be read. It is also the
// creator of newly imported items.
QString GetLogonUserName();
// GetMachineName() + ":" + GetLogonUserName(), the album database's user.
QString GetComputerUserName();

// The label and serial number of the volume that holds root. Non-zero on success;
// 0 when nothing exists at root or no mounted volume holds it (a card reader
// without a card). A volume without a serial succeeds with serial 0. Either
// output may be null.
int GetVolumeInfoQuiet(const QString& root, QString* label, quint32* serial);

// The bytes available to this user on the file system that holds the path (a
// network path is measured like any other). 0 on success, -1 on failure.
int GetDriveFreeSpace(const QString& path, quint64* freeBytes);

// false when the file system of the path has at least 16 MiB free; true, after a
// message, when it has less or cannot be measured. Callers stop on true.
bool CheckFreeSpaceForWork(const QString& path);

// Executables here carry no version resource: always false, and 0.
bool GetFileVersionNumber(const QString& path, quint32* number);

// true and a specific text for the codes 2, 5, 19 and 112; false and "不明"
// for any other code.
bool GetWin32ErrorText(int code, QString* text);
