/*
 * Reads the update information, checks its signature and orders version texts. Parsing and
 * verifying are independent: ParseUpdateInfo looks at form alone, so a true result says nothing
 * about the signature.
 */
#include "shell/update/updateinfo.h"

#include "platform/crypto/sodiumlibs.h"

#include <QList>

#ifndef ORRINDA_UPDATE_PUBLIC_KEY
#error "ORRINDA_UPDATE_PUBLIC_KEY must be set by the build"
#endif

bool ParseUpdateInfo(const QByteArray& text, UpdateInfo* info)
{
    QList<QByteArray> lines = text.split('\n');
    // Three line feeds already give four parts, so the hash line needs no line end.
    if (lines.size() < 4)
        return false;
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    UpdateInfo out;
    out.version = QString::fromUtf8(lines[0]).trimmed();
    out.url1 = QString::fromUtf8(lines[1]).trimmed();
    out.url2 = QString::fromUtf8(lines[2]).trimmed();
    const QByteArray hash = lines[3].trimmed();
    if (out.version.isEmpty() || out.url1.isEmpty() || out.url2.isEmpty() || hash.size() != 64)
        return false;
    // fromHex skips characters that are not hexadecimal, so a bad digit would otherwise give a
    // shorter hash instead of a failure.
    for (char c : hash) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    out.sha256 = QByteArray::fromHex(hash);
    // Written only on success; after a failure the caller's structure is unchanged.
    if (info)
        *info = out;
    return true;
}

bool VerifyUpdateInfo(const QByteArray& text, const QByteArray& signature, const QByteArray& publicKey)
{
    // The library reads fixed lengths through bare pointers, so both sizes are checked before the
    // call.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES
        || !LoadSodium())
        return false;
    return Sodium().crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
               reinterpret_cast<const unsigned char*>(text.constData()), quint64(text.size()),
               reinterpret_cast<const unsigned char*>(publicKey.constData()))
        == 0;
}

QByteArray BuiltInUpdateKey()
{
    return QByteArray::fromHex(ORRINDA_UPDATE_PUBLIC_KEY);
}

int CompareVersions(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // "R9b" against "R10a": R matches, then the run 9 is shorter than 10, giving -1 before the
        // letters are reached.
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && a[ie].isDigit())
                ++ie;
            while (je < b.size() && b[je].isDigit())
                ++je;
            // By value: leading zeros do not count, a longer run is larger.
            QString x = a.mid(i, ie - i), y = b.mid(j, je - j);
            // One digit is kept, so "000" becomes "0".
            while (x.size() > 1 && x.startsWith(u'0'))
                x.remove(0, 1);
            while (y.size() > 1 && y.startsWith(u'0'))
                y.remove(0, 1);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y))
                return c < 0 ? -1 : 1;
            i = ie;
            j = je;
            continue;
        }
        const QChar x = a[i].toLower(), y = b[j].toLower();
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // The text with something left over sorts later: "R10a" comes after "R10".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}
