// Qt's own dialogs as the program shows them (its file dialogs, the print dialog
// with its page set-up, the colour and font dialogs) speak Japanese: no word of
// Qt's English is left in a label, button, tab, list heading or kind column.
#include "shell/app/qttranslation.h"
#include "support/testenv.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// Every text a user reads in the window: labels, buttons, group and tab titles,
// list entries, and the headings and cells of its item views.
QStringList TextsOf(QWidget* window)
{
    QStringList texts;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            texts << l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts << b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            texts << g->title();
        else if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable())
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i)
                texts << t->tabText(i);
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
            const QAbstractItemModel* m = v->model();
            const QModelIndex root = v->rootIndex();
            for (int c = 0; c < m->columnCount(root); ++c)
                texts << m->headerData(c, Qt::Horizontal).toString();
            // Sizes and dates are written in the system's locale, the user's
            // choice rather than a text of Qt's.
            static const QRegularExpression number(QStringLiteral("\\d"));
            for (int r = 0; r < std::min(m->rowCount(root), 20); ++r)
                for (int c = 0; c < m->columnCount(root); ++c)
                    if (const QString cell = m->index(r, c, root).data().toString(); !cell.contains(number))
                        texts << cell;
        }
    }
    texts.removeAll(QString());
    return texts;
}

// The texts with an English word in them; names the test gave (files, fonts,
// the printer's PDF) are the user's, not Qt's.
QStringList EnglishIn(const QStringList& texts, const QStringList& own)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    static const QStringList kept{QStringLiteral("PDF"), QStringLiteral("JPEG"), QStringLiteral("HTML"),
        QStringLiteral("RGB"), QStringLiteral("HSV"), QStringLiteral("Sans"), QStringLiteral("Serif"),
        QStringLiteral("Mono")};
    QStringList out;
    for (QString text : texts) {
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        for (const QString& o : own)
            text.remove(o);
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QString w = it.next().captured();
            if (!kept.contains(w, Qt::CaseInsensitive)) {
                out << text;
                break;
            }
        }
    }
    out.removeDuplicates();
    return out;
}

class QtDialogTextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // As the program runs: Japanese texts and a Japanese locale.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        ASSERT_TRUE(InstallQtTranslation());
    }
    void TearDown() override
    {
        QLocale::setDefault(m_locale);
        // The other tests of this program see Qt's texts as they were.
        for (QTranslator* t :
            QCoreApplication::instance()->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly))
            delete t;
    }
    QLocale m_locale;
};

TEST_F(QtDialogTextsTest, TheFileDialogSpeaksJapanese)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("fd"));
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("photos")));
    QFile file(dir + QStringLiteral("/memo.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    for (const QFileDialog::FileMode mode : {QFileDialog::ExistingFiles, QFileDialog::Directory}) {
        QFileDialog dialog(
            nullptr, QStringLiteral("ファイルの選択"), dir, QStringLiteral("すべてのファイル (*)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setFileMode(mode);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        auto* model = dialog.findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(model->index(dir)) >= 1; }, 60000));
        QTest::qWait(200);
        const QStringList english = EnglishIn(TextsOf(&dialog),
            {QStringLiteral("photos"), QStringLiteral("memo.txt"), QStringLiteral("memo"), dir,
                QStringLiteral("txt"), QDir::home().dirName()});
        EXPECT_TRUE(english.isEmpty()) << qPrintable(english.join(u'|'));
        // The kind of a folder in the list.
        const QModelIndex photos = model->index(dir + QStringLiteral("/photos"));
        EXPECT_EQ(
            model->index(photos.row(), 2, photos.parent()).data().toString(), QStringLiteral("フォルダー"));
    }
}

// The printer dialog as the program sets it up, with its options shown and its
// printer properties opened; paper names ("JIS B5", "ANSI C") are names.
TEST_F(QtDialogTextsTest, ThePrintDialogAndPageSetupSpeakJapanese)
{
    const QStringList paperNames{QStringLiteral("Extra"), QStringLiteral("Plus"), QStringLiteral("Small"),
        QStringLiteral("JIS"), QStringLiteral("ANSI"), QStringLiteral("ARCH"), QStringLiteral("Super"),
        QStringLiteral("PRC"), QStringLiteral("Tabloid"), QStringLiteral("Ledger")};
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog print(&printer);
    print.setOption(QAbstractPrintDialog::PrintToFile, false);
    print.setOption(QAbstractPrintDialog::PrintPageRange, false);
    print.setOption(QAbstractPrintDialog::PrintSelection, false);
    print.show();
    QTest::qWait(100);
    // "Options >>" shows the copies, pages and colour settings.
    for (QAbstractButton* b : print.findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().contains(QStringLiteral(">>")))
            b->click();
    QTest::qWait(50);
    QStringList english = EnglishIn(TextsOf(&print), paperNames);
    EXPECT_TRUE(english.isEmpty()) << qPrintable(english.join(u'|'));
    // The page list's hint.
    for (QLineEdit* e : print.findChildren<QLineEdit*>()) {
        if (!e->toolTip().isEmpty()) {
            EXPECT_TRUE(EnglishIn({e->toolTip()}, {}).isEmpty()) << qPrintable(e->toolTip());
        }
    }
    print.hide();

    QPageSetupDialog setup(&printer);
    setup.show();
    QTest::qWait(100);
    english = EnglishIn(TextsOf(&setup), paperNames);
    EXPECT_TRUE(english.isEmpty()) << qPrintable(english.join(u'|'));
}

TEST_F(QtDialogTextsTest, TheColourAndFontDialogsSpeakJapanese)
{
    QColorDialog colour;
    colour.setOption(QColorDialog::DontUseNativeDialog);
    colour.show();
    QTest::qWait(50);
    QStringList english = EnglishIn(TextsOf(&colour), {});
    EXPECT_TRUE(english.isEmpty()) << qPrintable(english.join(u'|'));

    QFontDialog font;
    font.setOptions(QFontDialog::ScalableFonts | QFontDialog::DontUseNativeDialog);
    font.show();
    QTest::qWait(50);
    // The font and style names are the fonts' own.
    QStringList fontTexts;
    for (QLabel* l : font.findChildren<QLabel*>())
        fontTexts << l->text();
    for (QAbstractButton* b : font.findChildren<QAbstractButton*>())
        fontTexts << b->text();
    for (QGroupBox* g : font.findChildren<QGroupBox*>())
        fontTexts << g->title();
    english = EnglishIn(fontTexts, {});
    EXPECT_TRUE(english.isEmpty()) << qPrintable(english.join(u'|'));
}

} // namespace
