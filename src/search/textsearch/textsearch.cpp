#include "search/textsearch/textsearch.h"

#include "platform/text/cp932.h"
#include "platform/ui/messagebox.h"
#include "search/keyword/keyword.h"
#include "shell/progress/dlgprogresstext.h"
#include "store/db/batchtransaction.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"

#include <QStringEncoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <sqlite3.h>

namespace {

const QString kCaption = QStringLiteral("テキスト検索");

QByteArray Formatted(const QByteArray& word, int pattern)
{
    switch (pattern) {
    case SearchConditionData::PatternExact:
        return '"' + word + '"';
    case SearchConditionData::PatternBegins:
        return word + '*';
    case SearchConditionData::PatternEnds:
        return '*' + word;
    default:
        return '*' + word + '*';
    }
}

// Whether the formatted word reaches the engine through the query as one term
// with the word's text: parsed alone, it must give one term, the word itself.
bool ParsesAsOneTerm(const QByteArray& word, const QByteArray& formatted, int pattern)
{
    static KwEngine* scratch = new KwEngine;
    if (scratch->parseQuery(0, formatted.constData()) != 1 || scratch->termCount(0) != 1)
        return false;
    const QByteArray stored(scratch->term(0, 0).text);
    return stored == (pattern == SearchConditionData::PatternExact ? '\xFD' + word + '"' : formatted);
}

// The page cache of the album's connection made large for the run and set
// back after it: the folders' items lie spread over the whole item table, and
// the engine's usual cache of 2 MiB forgot its pages between two folders, so
// every folder read most of the table from the file again. The cache takes
// memory only for the pages actually read.
class SearchPageCache
{
public:
    explicit SearchPageCache(CdbDatabase& db)
        : m_db(db.EngineHandle())
    {
        if (!m_db)
            return;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, "PRAGMA cache_size", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW) {
            m_old = sqlite3_column_int64(st, 0);
            m_known = true;
        }
        sqlite3_finalize(st);
        if (m_known)
            (void)sqlite3_exec(m_db, "PRAGMA cache_size=-262144", nullptr, nullptr, nullptr);
    }
    ~SearchPageCache()
    {
        if (m_known)
            (void)sqlite3_exec(m_db, QByteArray("PRAGMA cache_size=" + QByteArray::number(m_old)).constData(),
                nullptr, nullptr, nullptr);
    }
    SearchPageCache(const SearchPageCache&) = delete;
    SearchPageCache& operator=(const SearchPageCache&) = delete;

private:
    sqlite3* m_db;
    qint64 m_old = 0;
    bool m_known = false;
};

void DatabaseFailed()
{
    AfxMessageBox(QStringLiteral("アルバムのデータベースを読み書きできなかったため、検索を中止しました。"),
        MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

OutsideCp932Codes OutsideCp932CodesOf(const QStringList& words)
{
    // Trail bytes after 0xFC that code page 932 leaves unassigned (it ends at
    // FC4B): those from 0x80 on, so that no code holds an ASCII byte that a case
    // or width variant could change, without 0xFC, which kOutsideCp932 takes.
    static const QByteArray trails = [] {
        QByteArray t;
        for (int b = 0x80; b <= 0xFB; ++b)
            t += char(b);
        return t;
    }();
    OutsideCp932Codes codes;
    for (const QString& word : words) {
        for (const char32_t c : word.toUcs4()) {
            if (codes.contains(c) || cp932::isRepresentable(QString::fromUcs4(&c, 1)))
                continue;
            // The word page holds at most 64 such characters, far fewer than
            // the codes; any beyond them would share the last.
            const qsizetype n = std::min(codes.size(), trails.size() - 1);
            codes.insert(c, QByteArray("\xFC") + trails[n]);
        }
    }
    return codes;
}

void EncodeForSearch(const QString& text, const OutsideCp932Codes* codes, QByteArray* result)
{
    result->clear();
    if (text.isEmpty())
        return;
    // One converter for the thread; each character CP932 cannot hold becomes the
    // reserved code and the conversion goes on after it. The UTF-8 buffer is the
    // thread's too: a search converts every candidate's texts.
    struct Converter {
        iconv_t cd = iconv_open("CP932", "UTF-8");
        QByteArray input;
        QStringEncoder utf8{QStringEncoder::Utf8};
        ~Converter()
        {
            if (cd != reinterpret_cast<iconv_t>(-1))
                iconv_close(cd);
        }
    };
    thread_local Converter converter;
    if (converter.cd == reinterpret_cast<iconv_t>(-1)) {
        *result = cp932::encode(text);
        return;
    }
    iconv(converter.cd, nullptr, nullptr, nullptr, nullptr);
    QByteArray& input = converter.input;
    input.resize(converter.utf8.requiredSpace(text.size()));
    input.resize(converter.utf8.appendToBuffer(input.data(), text) - input.data());
    QByteArray& out = *result;
    out.resize(input.size() * 2 + 16);
    char* in = input.data();
    size_t inLeft = size_t(input.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(converter.cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        const int error = errno;
        if (error == E2BIG || outLeft < 2) {
            const qsizetype used = outPtr - out.data();
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = size_t(out.size() - used);
            if (error == E2BIG)
                continue;
        }
        // An unconvertible or cut-off sequence: one UTF-8 character.
        const unsigned char lead = static_cast<unsigned char>(*in);
        size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        n = qMin(n, inLeft);
        const char* code = kOutsideCp932;
        if (codes && !codes->isEmpty()) {
            const QList<uint> c = QString::fromUtf8(in, qsizetype(n)).toUcs4();
            const auto found = c.size() == 1 ? codes->constFind(char32_t(c[0])) : codes->cend();
            if (found != codes->cend())
                code = found->constData();
        }
        in += n;
        inLeft -= n;
        memcpy(outPtr, code, 2);
        outPtr += 2;
        outLeft -= 2;
    }
    out.resize(outPtr - out.data());
}

QByteArray EncodeForSearch(const QString& text, const OutsideCp932Codes* codes)
{
    QByteArray out;
    EncodeForSearch(text, codes, &out);
    return out;
}

QByteArray BuildSearchWordExpr(const SearchConditionData& condition, QList<QByteArray>* literals)
{
    const OutsideCp932Codes codes = OutsideCp932CodesOf(condition.words);
    QByteArray query;
    for (const QString& w : condition.words) {
        const QByteArray word = EncodeForSearch(w, &codes);
        if (word.isEmpty())
            continue;
        const QByteArray formatted = Formatted(word, condition.pattern);
        if (!ParsesAsOneTerm(word, formatted, condition.pattern)) {
            if (literals)
                *literals << word;
            continue;
        }
        if (!query.isEmpty())
            query += " #or# ";
        query += formatted;
    }
    return query;
}

bool PrepareSearchEngine(const SearchConditionData& condition)
{
    KwReset();
    KwAddChar(13, 0);
    KwAddChar(10, 0);
    KwSetOptions(0, 0, 128, 3, int16_t(condition.widthVariants ? 1 : 0),
        int16_t(condition.caseVariants ? 1 : 0), int16_t(condition.similarity));
    QList<QByteArray> literals;
    const QByteArray query = BuildSearchWordExpr(condition, &literals);
    KwCompile(query.constData(), nullptr, nullptr, nullptr);
    // The pattern's kind: 0 whole word, 1 start, 2 end, 3 anywhere.
    const unsigned char kind = static_cast<unsigned char>(qBound(0, condition.pattern, 3));
    bool ok = true;
    for (const QByteArray& literal : literals)
        ok = KwAddTerm(0, literal.constData(), kind) == 1 && ok;
    if (condition.words.isEmpty())
        return true;
    return ok && KwInstance().orderCount() > 0;
}

CollectResult CollectSearchHits(
    const SearchConditionData& condition, IProgress& progress, int& hits, bool perItem, qint32 folderNo)
{
    CdbDatabase& db = g_DesktopManager.m_db;
    const OutsideCp932Codes codes = OutsideCp932CodesOf(condition.words);
    CollectResult result = CollectResult::Done;
    int position = 0;
    // Kept from one candidate to the next, so that their buffers are.
    QString itemText;
    QByteArray bytes;
    // The hits are written together once the candidates are walked (also
    // after a cancel), in the order found.
    QList<qint32> found;
    const auto each = [&](const CdbDatabase::SearchTextRow& item) {
        bool hit = condition.words.isEmpty();
        if (!hit) {
            itemText.clear();
            if (condition.conditions & SearchConditionData::ConditionTitle) {
                itemText += item.Title;
                itemText += u'.';
                itemText += item.Ext;
                itemText += u' ';
            }
            if (item.ItemType != IT_STACK) {
                if (condition.conditions & SearchConditionData::ConditionCreator) {
                    itemText += item.Creator;
                    itemText += u' ';
                }
                if (condition.conditions & SearchConditionData::ConditionComment) {
                    itemText += item.Comment;
                    itemText += u' ';
                }
            }
            if (!itemText.isEmpty()) {
                EncodeForSearch(itemText, &codes, &bytes);
                KwBeginText(1, 1);
                const bool matched = KwMatchText(bytes.constData(), nullptr) == 1;
                KwEndText();
                hit = matched != (condition.exclude != 0);
            }
        }
        if (hit) {
            found << item.ItemNo;
            ++hits;
            progress.SetText(QStringLiteral("%1 件見つかりました。").arg(hits));
        }
        if (perItem)
            progress.SetPos(++position);
        if (progress.CheckCancel()) {
            result = CollectResult::Cancelled;
            return false;
        }
        return true;
    };
    const bool read = db.ForEachSearchText(folderNo > 0 ? &condition : nullptr, folderNo, each);
    if (!db.AddSearchHits(found) || !read)
        return CollectResult::Failed;
    return result;
}

bool RunTextSearch(const SearchConditionData& condition, IProgress* progress, QWidget* owner)
{
    if (!PrepareSearchEngine(condition)) {
        ShowMessage(
            QStringLiteral("検索文字列を解釈できませんでした。"), kCaption, MB_OK | MB_ICONEXCLAMATION);
        KwFinish();
        return false;
    }
    std::unique_ptr<CDlgProgressText> own;
    if (!progress) {
        own = std::make_unique<CDlgProgressText>(QStringLiteral("検索中..."));
        own->Create(owner);
        progress = own.get();
    }
    progress->SetWindowText(QStringLiteral("検索中..."));
    CdbDatabase& db = g_DesktopManager.m_db;
    int hits = 0;
    const SearchPageCache cache(db);
    // The run's hits are written under one transaction: a commit each would
    // flush the album once per hit, which made a search of thousands of items
    // take seconds, and under a busy disk most of a minute. A hit that cannot be
    // written still ends the run alone, with the hits before it kept.
    CBatchTransaction batch(db);
    bool failed = !batch.open();
    if (failed) {
        // The database's error text says why; nothing was changed.
    } else if (condition.scope == SearchConditionData::WithinPreviousResult) {
        if (!db.NarrowSearchWork(condition)) {
            failed = true;
        } else {
            progress->SetRange(0, db.CountSearchWork() + 1);
            progress->SetPos(0);
            failed = CollectSearchHits(condition, *progress, hits, true, 0) == CollectResult::Failed;
        }
    } else {
        progress->SetRange(0, int(condition.folderNos.size()) + 1);
        progress->SetPos(0);
        failed = !db.ClearSearchHits();
        // Each folder's candidates are read as they are matched, straight from
        // the items, without going through the work table.
        for (int i = 0; !failed && i < condition.folderNos.size(); ++i) {
            if (progress->CheckCancel())
                break;
            const CollectResult r
                = CollectSearchHits(condition, *progress, hits, false, qint32(condition.folderNos[i]));
            if (r == CollectResult::Failed)
                failed = true;
            if (r != CollectResult::Done)
                break;
            progress->SetPos(i);
        }
    }
    // A cancelled search shows what it found, with the stacks and pages that
    // belong to the hits.
    if (!failed && !db.AddStackRelativesToHits())
        failed = true;
    if (batch.open() && !batch.commit()) {
        failed = true;
        // The table would still hold the previous search's hits, which the
        // result node would then show as this one's.
        (void)db.ClearSearchHits();
    }
    own.reset();
    if (failed)
        DatabaseFailed();
    else if (hits == 0)
        ShowMessage(QStringLiteral("見つかりませんでした。"), kCaption, MB_OK | MB_ICONINFORMATION);
    KwFinish();
    return !failed;
}
