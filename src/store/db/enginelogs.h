#pragma once
// The files the database engine keeps beside an album database D: its
// write-ahead log D + "-wal", the log's shared index D + "-shm" and the rollback
// journal D + "-journal". They belong to D alone: beside another file under the
// same name the engine would play them into it as if they were its own.
#include <QString>

// Whether a connection, of this process or another, holds the database D: a
// lock on the engine's lock bytes of D, or on the log index's liveness byte.
// A crash leaves no lock behind, so files left by a program that ended are
// never taken for held ones.
bool EngineFilesInUse(const QString& dbPath);

// Removes D's log, log index and journal (regular files only; nothing else
// under those names is touched). Only for a D that is being deleted or made
// anew: the caller knows that no connection of its own holds them.
void RemoveEngineLogs(const QString& dbPath);
