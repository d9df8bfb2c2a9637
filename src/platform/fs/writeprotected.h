#pragma once
// A file's read-only mark: no write bit for anyone. Read from the bits rather
// than tried with a write, so that it holds for the super-user too, as the
// read-only mark of a file does for every user.
#include <QFileInfo>
#include <QString>

inline bool IsWriteProtected(const QFileInfo& file)
{
    return !(file.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

inline bool IsWriteProtected(const QString& path)
{
    return IsWriteProtected(QFileInfo(path));
}
