#pragma once
// The backup and disc commands as the album tree and the main frame call them:
// each shows its own dialogs, progress and messages.
//
// Backups: SetBackupDefFile names the file offered and the manifest that goes
// first into it; BackupProc asks where to save and writes; GetBackupDefFile
// reads a backup's manifest back; RestoreProc restores a backup into a folder.
//
// Discs: MakeCDDlgProc asks whether to write a disc image or to leave the staged
// files for the user's own disc-writing program; GetTempBurnStagePath names the
// per-user staging folder ("burnstage", kept until the user deletes it when the
// program closes: IsEmptyBurnData, DeleteCDBurnData); MakeCDProc writes the image
// or opens the staging folder.
#include "platform/archive/odbarchive.h"

#include <QList>
#include <QString>

class QWidget;

// The file offered by the next BackupProc and the manifest it writes.
void SetBackupDefFile(const QString& path, const QString& title, int version, const QString& text);

// The manifest of a backup file. false when the file cannot be read, is no
// backup of this kind or its version is no number.
bool GetBackupDefFile(const QString& path, QString* title, int* version, QString* text);

// Asks for the backup file (starting with defaultPath) and writes the backup of
// albumDir, with the extra members (a removable album's database and side
// folders under their local names). 0 when written; non-zero when cancelled or
// failed, after the message.
int BackupProc(QWidget* owner, const QString& albumDir, const QString& defaultPath,
    const QList<OdbExtraMember>& extras = {});

// Restores the backup into target (the manifest of the title given to
// SetBackupDefFile's callers, "Orrindav.2.0", and a version up to 200). 0 when
// restored; non-zero after a refusal, failure or cancel, with the target as it
// was and the message shown.
int RestoreProc(QWidget* owner, const QString& backupFile, const QString& target);

// The product title and version the backups carry, and what RestoreProc accepts.
inline constexpr const char* kBackupTitle = "Orrindav.2.0";
inline constexpr int kBackupVersion = 200;

// 1 when the user chose how to write the disc, -1 when cancelled; never 0 (the
// system's own burning area is not used here).
int MakeCDDlgProc(QWidget* owner);
// The staging folder, created when missing; false when it cannot be made.
bool GetTempBurnStagePath(QString* path);
// With choice 1: writes the image the user chose (messages and progress
// included) or opens the staging folder. 0 when done.
int MakeCDProc(QWidget* owner, const QString& stageDir, int choice);
// The disc-writing choices kept with the staging folder: the method (0 the
// system's own disc writing, 1 the user's writing program) and the program's
// path. Reading gives 0 and "" where nothing is stored; false when the store
// cannot be read or written.
bool GetCDBurnParam(int* method, QString* program);
bool WriteCDBurnParam(int method, const QString& program);
// Non-zero when no staged data is left.
int IsEmptyBurnData();
// Deletes the staged data; non-zero on success.
int DeleteCDBurnData();

// The message a backup or restore outcome shows (empty: none).
QString BackupMessage(const OdbOutcome& outcome);
QString RestoreMessage(const OdbOutcome& outcome);
