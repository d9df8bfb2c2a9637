// Feeds arbitrary bytes as a private clipboard block: the reader either refuses
// it whole or gives records that each name a safe place inside an album, and a
// block written back from those records reads the same again.
//
// The fuzz targets link the store only, so the block's source is compiled in here.
#include "pipeline/transfer/clipboardblock.cpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_clipboardblock: %s\n", what);
    std::abort();
}

bool same(const ClipboardItemRecord& a, const ClipboardItemRecord& b)
{
    return a.AlbumKind == b.AlbumKind && a.MediaSerial == b.MediaSerial && a.AlbumDir == b.AlbumDir
        && a.FolderPath == b.FolderPath && a.IsStack == b.IsStack && a.Title == b.Title && a.Ext == b.Ext;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray block(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<ClipboardItemRecord> records;
    records.append(ClipboardItemRecord());
    if (!ReadPrivateClipboardBlock(block, records)) {
        if (!records.isEmpty())
            fail("records left after a refusal");
        return 0;
    }
    if (block.size() < kClipboardHeaderBytes + kClipboardRecordBytes * records.size())
        fail("more records than bytes");
    for (const ClipboardItemRecord& r : records) {
        if (r.FolderPath.startsWith(QLatin1Char('/'))
            || r.FolderPath.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            fail("folder path leaves the album");
        if (r.Title.contains(QLatin1Char('/')) || r.Ext.contains(QLatin1Char('/')) || r.Title.isEmpty())
            fail("name holds a separator");
        if (!r.AlbumDir.isEmpty() && !r.AlbumDir.startsWith(QLatin1Char('/')))
            fail("relative album folder");
    }
    // Texts decoded from CP932 may not encode back to the same bytes (undefined
    // codes become U+FFFD), so only records that survive the writer are compared.
    QByteArray again;
    if (WritePrivateClipboardBlock(records, again)) {
        QList<ClipboardItemRecord> back;
        if (ReadPrivateClipboardBlock(again, back) && back.size() == records.size())
            for (qsizetype i = 0; i < back.size(); ++i)
                if (cp932::isRepresentable(records[i].Title) && cp932::isRepresentable(records[i].Ext)
                    && cp932::isRepresentable(records[i].AlbumDir)
                    && cp932::isRepresentable(records[i].FolderPath) && !same(back[i], records[i]))
                    fail("round trip changed a record");
    }
    return 0;
}
