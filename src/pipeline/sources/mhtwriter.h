#pragma once
// The web-page archiver: turns an HTML file on disk into one MHT file, a MIME
// multipart/related message holding the page and every local file it draws in,
// each Base64-encoded under a file URL. Pages in ISO-2022-JP or EUC-JP are
// re-encoded as Shift_JIS (with their charset declaration rewritten to match),
// relative src/href references are rewritten to absolute file URLs of the
// embedded files, and embedded pages are followed in turn, each file written once.
//
// Only files inside the folder tree of the page being archived are taken in: a
// reference that climbs out of it (through "..", an absolute path or a symbolic
// link) stays a plain link, so archiving a page can never pull arbitrary files of
// the user into an album. Only regular files of at most kMaxMhtEmbeddedBytes are
// taken in; a larger one stays a link too, and a page beyond it is not archived.
// The archive is written part by part, each embedded file streamed in chunks.
#include "store/services/mhtarchiver.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The largest file drawn into an archive (the page itself included): 64 MiB.
inline constexpr qint64 kMaxMhtEmbeddedBytes = qint64(64) << 20;
// The most pages in one archive (the page itself included), and the deepest
// chain of pages drawn in by pages (frames of frames, links of links). A page
// beyond either stays a link and is named in LeftOut().
inline constexpr int kMaxMhtPages = 256;
inline constexpr int kMaxMhtDepth = 16;

// The kind of an HTML file's encoding.
enum HtmlCharset : int {
    HCS_OTHER = 0,
    HCS_SJIS = 1,
    HCS_JIS = 2,
    HCS_EUC = 3,
};

HtmlCharset DetectHtmlCharset(const QString& path);
HtmlCharset DetectHtmlCharsetBytes(const QByteArray& bytes);

// Position of the pattern in the text, matching the letters A to Z in either
// case only; -1 when absent.
qsizetype FindNoCase(const QByteArray& text, const QByteArray& pattern, qsizetype from = 0);

class CHtml2Mht final : public IMhtWriter
{
public:
    // Writes the MHT file (through a temporary file renamed into place). false,
    // with nothing written, when the page cannot be read or the target cannot be
    // written; `taken` then lists what had been gathered. On success `taken`
    // holds the files drawn in besides the page itself, in the order written.
    bool Html2Mht(
        const QString& htmlPath, const QString& mhtPath, const QString& workDir, QStringList& taken) override;
    QStringList LeftOut() const override { return m_leftOut; }

    struct MimeInfo {
        QByteArray type;
        bool html = false;
    };
    static MimeInfo GetMimeType(const QString& path);

    // One piece (line) of the input converted to Shift_JIS, declaration included.
    static QByteArray JisToSjisLine(const QByteArray& piece);
    static QByteArray EucToSjisLine(const QByteArray& piece);
    // Whole files converted piece by piece (pieces end at a line feed or after
    // 2047 bytes), as the conversion of one page does.
    static QByteArray ConvertJisBytes(const QByteArray& input);
    static QByteArray ConvertEucBytes(const QByteArray& input);

    // The encoded-word form of the bytes, folded after every 76 Base64
    // characters and kept within 2048 bytes.
    static QByteArray EncodeWord(const QByteArray& text);
    // Base64 in lines of 76 characters, each followed by "\n", and one more "\n"
    // at the end.
    static QByteArray Base64EncodeBytes(const QByteArray& data);
    // Every UTF-16 code unit of 128 or more as "&#<decimal>;".
    static QByteArray ToCharRefs(const QString& text);

    // Copies an HTML page (given by its bytes and its folder, which ends in "/"),
    // rewriting the references to local files inside `rootDir` (a canonical
    // folder path ending in "/") and appending those files to `found`.
    static QByteArray RewriteLinks(const QString& baseDir, const QByteArray& input, QStringList& found,
        HtmlCharset charset, const QString& rootDir);

    // The file URL of an absolute path.
    static QString FileUrl(const QString& path);

private:
    QStringList m_leftOut;
};
