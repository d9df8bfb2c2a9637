#pragma once
// The first member of a backup file, ".odb-manifest": lines of key=value in
// UTF-8, at most 4 KiB, naming the product that wrote the file, its version
// and a further text. A backslash, a line feed and a carriage return inside a
// value are written as "\\", "\n" and "\r".
#include <QByteArray>
#include <QString>
#include <optional>

inline constexpr const char* kOdbManifestName = ".odb-manifest";
inline constexpr int kOdbManifestMaxBytes = 4096;

struct OdbManifest {
    QString title;
    // The version as written; a text that is not a whole number is kept so that
    // the reader can refuse it.
    QString version;
    QString text;
    // The version as a number, or nothing when it is not one.
    std::optional<int> VersionNumber() const;
};

// The manifest's bytes; nothing when they exceed the limit.
std::optional<QByteArray> EncodeOdbManifest(const OdbManifest& manifest);
// Nothing when the bytes exceed the limit, are not UTF-8 or carry no title.
std::optional<OdbManifest> ParseOdbManifest(const QByteArray& bytes);
