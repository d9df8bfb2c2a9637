#pragma once
// The update information: a text file on the update server naming the latest
// version, two addresses of the updater and the updater's SHA-256, signed with
// the maker's Ed25519 key in a file of its own beside it. Versions compare by
// their digit runs as numbers ("R9b" before "R10a").
#include <QByteArray>
#include <QString>

struct UpdateInfo {
    QString version;
    QString url1;
    QString url2;
    // 32 bytes.
    QByteArray sha256;
};

// The four lines (CR LF or LF; further lines ignored); false when one is missing
// or the hash is not 64 hexadecimal digits.
bool ParseUpdateInfo(const QByteArray& text, UpdateInfo* info);
// The detached signature (64 bytes) of the file's bytes under the public key
// (32 bytes).
bool VerifyUpdateInfo(const QByteArray& text, const QByteArray& signature, const QByteArray& publicKey);
// The key the program trusts, built in.
QByteArray BuiltInUpdateKey();

// <0, 0, >0 as a sorts before, with or after b: letters without regard to case,
// runs of digits by their value.
int CompareVersions(const QString& a, const QString& b);
