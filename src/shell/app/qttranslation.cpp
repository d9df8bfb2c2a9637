#include "shell/app/qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstring>

namespace {

// Texts of Qt's own dialogs that Qt's Japanese catalogue leaves in English
// (added to Qt after the catalogue was last brought up to date).
struct Supplement {
    const char* context;
    const char* source;
    const char16_t* japanese;
};

const Supplement kSupplements[] = {
    // The kind column of the file dialogs.
    {"QAbstractFileIconProvider", "Folder", u"フォルダー"},
    // The print dialog's page list.
    {"QPrintSettingsOutput", "Pages", u"ページ指定"},
    {"QPrintSettingsOutput",
        "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a "
        "hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
        u"印刷するページか範囲をカンマで区切って指定します。範囲は二つの番号をハイフンでつないで指定します。"
        u"例: 3,5-7,9 は 3、5、6、7、9 ページを印刷します。"},
};

// Answers only for the texts above; everything else falls through to the
// catalogues installed before it.
class SupplementTranslator final : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(
        const char* context, const char* source, const char* disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || !source)
            return QString();
        for (const Supplement& s : kSupplements)
            if (std::strcmp(s.context, context) == 0 && std::strcmp(s.source, source) == 0)
                return QString::fromUtf16(s.japanese);
        return QString();
    }
};

} // namespace

bool InstallQtTranslation()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool base = false;
    // The multimedia catalogue holds the movie player's error texts.
    for (const char* name : {"qtbase_ja", "qtmultimedia_ja"}) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(QString::fromLatin1(name), folder)) {
            delete translator;
            continue;
        }
        QCoreApplication::installTranslator(translator);
        if (qstrcmp(name, "qtbase_ja") == 0)
            base = true;
    }
    // Installed last, asked first.
    QCoreApplication::installTranslator(new SupplementTranslator(QCoreApplication::instance()));
    return base;
}
