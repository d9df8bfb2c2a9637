#pragma once
// A companion program's import request file: an INI file of sections and
// "key=value" lines, read as the system's profile functions read them: names in
// any letter case, strings cut at 259 characters, integers from their leading
// digits. The file is CP932 as those programs write it, or UTF-8.
#include <QHash>
#include <QString>

class CImportRequestFile
{
public:
    // Files larger than this are not read (a request file holds a few lines per
    // item).
    static constexpr qint64 kMaxBytes = qint64(4) << 20;

    // false when the file cannot be read as a regular file of bounded size.
    bool Load(const QString& path);
    QString String(const QString& section, const QString& key) const;
    int Int(const QString& section, const QString& key, int defaultValue) const;

private:
    QHash<QString, QString> m_values; // "section\nkey" in lower case
};
