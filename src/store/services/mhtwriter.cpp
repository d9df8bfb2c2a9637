/*
 * Packs one HTML page, base64-encoded, into a multipart message with a single part. Page and
 * message are both held whole in memory. The linked documents are not gathered, so the caller's
 * list stays as it was passed.
 */
#include "platform/fs/regularfile.h"
#include "store/services/mhtarchiver.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

class SubstituteMhtWriter final : public IMhtWriter
{
public:
    bool Html2Mht(const QString& htmlPath, const QString& mhtPath, const QString&, QStringList&) override
    {
        QFile in;
        if (!OpenRegularFile(in, htmlPath))
            return false;
        const QByteArray html = in.readAll();
        // QSaveFile replaces the target only in commit, so an earlier failure leaves an existing
        // file as it was.
        QSaveFile out(mhtPath);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        const QByteArray boundary = "----=_OrrindaPart_000";
        QByteArray mht;
        mht += "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"" + boundary
            + "\"; type=\"text/html\"\r\n\r\n--" + boundary + "\r\n";
        mht += "Content-Type: text/html\r\nContent-Transfer-Encoding: base64\r\nContent-Location: file:///"
            + QFileInfo(htmlPath).fileName().toUtf8() + "\r\n\r\n";
        const QByteArray b64 = html.toBase64();
        // A 100-byte page gives 136 base64 characters, cut into lines of 76 and 60.
        for (qsizetype i = 0; i < b64.size(); i += 76)
            mht += b64.mid(i, 76) + "\r\n";
        mht += "\r\n--" + boundary + "--\r\n";
        out.write(mht);
        // commit also fails after a failed write, which covers the unchecked write above.
        return out.commit();
    }
};

} // namespace

IMhtWriter& IMhtWriter::Substitute()
{
    static SubstituteMhtWriter substitute;
    return substitute;
}
