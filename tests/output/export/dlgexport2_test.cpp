// The export file dialog driven through its controls.
#include "output/export/dlgexport2.h"
#include "support/testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test opens a CDlgExport2 on a path in a fresh temporary folder, works its controls as a
// user would, and compares what the widgets show with the public members the caller reads
// afterwards. Open fills the input members before OnInitDialog, and the tests then pick a format,
// type or press a button. The recorder m_boxes catches message boxes, so a refusal by OnOK shows
// as a count and a text. A closed dialog is told by isVisible, which is why Open shows it first.
class DlgExport2Test : public ::testing::Test
{
protected:
    void SetUp() override { m_dir = testsupport::MakeTempDir(QStringLiteral("export")); }
    std::unique_ptr<CDlgExport2> Open(const QString& name, int mode = 1)
    {
        // No file is made at this path, so the name the dialog starts with is still free in m_dir.
        auto dlg = std::make_unique<CDlgExport2>(m_dir + u'/' + name);
        dlg->m_nMode = mode;
        dlg->m_nCompression = 13;
        dlg->m_nLongSide = 1600;
        dlg->m_bAnnotation = 1;
        // For "photo.jpg" the last dot is at 5, so mid(6) gives "jpg". A name without a dot would
        // give -1 and so the whole name.
        dlg->m_strDefaultExt = name.mid(name.lastIndexOf(u'.') + 1); // the item's own extension
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(dlg->OnInitDialog());
        dlg->show();
        return dlg;
    }
    template <class W> static W* Item(CDlgExport2& dlg, int id) { return dlg.GetDlgItem<W>(id); }
    // Takes the format's code, kept as the item's data, and not its row. A missing code ends only
    // this helper, and the test goes on.
    static void ChooseFormat(CDlgExport2& dlg, int code)
    {
        auto* format = Item<QComboBox>(dlg, IDC_EXPORT_FORMAT);
        const int index = format->findData(code);
        ASSERT_GE(index, 0) << code;
        format->setCurrentIndex(index);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the
        // signal is sent by hand.
        emit format->activated(index);
    }
    static void TypeLongSide(CDlgExport2& dlg, const QString& text)
    {
        auto* edit = Item<QLineEdit>(dlg, IDC_EXPORT_LONG_SIDE);
        edit->setFocus();
        // With the old text selected, the first key replaces it; otherwise "800" would be added to
        // the digits already there.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    testsupport::MessageRecorder m_boxes;
    QString m_dir;
};

TEST_F(DlgExport2Test, TheFormatDecidesTheExtensionAndWhichControlsWork)
{
    auto dlg = Open(QStringLiteral("photo.jpg"));
    auto* format = Item<QComboBox>(*dlg, IDC_EXPORT_FORMAT);
    ASSERT_EQ(format->count(), 6);
    EXPECT_EQ(format->itemText(0), QStringLiteral("(同一形式)"));
    EXPECT_EQ(format->itemText(1), QStringLiteral("JPEG (4:4:4)"));
    EXPECT_EQ(dlg->FileNameText(), QStringLiteral("photo.jpg"));
    auto* slider = Item<QSlider>(*dlg, IDC_EXPORT_COMPRESSION);
    auto* longSide = Item<QLineEdit>(*dlg, IDC_EXPORT_LONG_SIDE);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(longSide->isEnabled()) << "the same format keeps the size";
    EXPECT_EQ(longSide->text(), QStringLiteral("1600"));

    ChooseFormat(*dlg, 10);
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_TRUE(longSide->isEnabled());
    struct {
        int position;
        const char* label;
    } const positions[] = {{0, "( 1/27)"}, {8, "( 9/27)"}, {9, "(10/27)"}, {26, "(27/27)"}};
    // The label counts from one while the member counts from zero: position 8 shows "( 9/27)" and
    // leaves 8 in m_nCompression.
    for (const auto& p : positions) {
        slider->setValue(p.position);
        EXPECT_EQ(Item<QLabel>(*dlg, IDC_EXPORT_POSITION_LABEL)->text(), QString::fromLatin1(p.label));
        EXPECT_EQ(dlg->m_nCompression, p.position);
    }

    ChooseFormat(*dlg, 6);
    EXPECT_EQ(dlg->FileNameText(), QStringLiteral("photo.bmp"));
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_TRUE(longSide->isEnabled());
    EXPECT_GT(Item<QComboBox>(*dlg, IDC_EXPORT_DEPTH)->count(), 0);

    // The name is photo.bmp by now, so "jpg" can only come back from m_strDefaultExt.
    ChooseFormat(*dlg, 0);
    EXPECT_EQ(dlg->FileNameText(), QStringLiteral("photo.jpg")) << "the item's own extension";
    EXPECT_FALSE(longSide->isEnabled());
}

TEST_F(DlgExport2Test, TheLongSideIsKeptBetweenOneAnd5000)
{
    auto dlg = Open(QStringLiteral("photo.jpg"));
    ChooseFormat(*dlg, 10);
    struct {
        const char* typed;
        const char* shown;
        int value;
    } const cases[] = {{"0", "1", 1}, {"6000", "5000", 5000}, {"800", "800", 800}, {"x", "800", 800}};
    // All cases share one dialog and their order matters: "x" expects the 800 that the case before
    // it left, since a letter changes nothing.
    for (const auto& c : cases) {
        TypeLongSide(*dlg, QString::fromLatin1(c.typed));
        EXPECT_EQ(Item<QLineEdit>(*dlg, IDC_EXPORT_LONG_SIDE)->text(), QString::fromLatin1(c.shown))
            << c.typed;
        EXPECT_EQ(dlg->m_nLongSide, c.value) << c.typed;
    }
}

TEST_F(DlgExport2Test, TheNameIsCheckedBeforeTheDialogCloses)
{
    {
        // The inner scope closes the file before any dialog looks for it; an empty file is enough
        // to take the name.
        QFile taken(m_dir + QStringLiteral("/taken.jpg"));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    struct {
        QString typed;
        QString message; // empty: accepted
    } const cases[] = {
        {QStringLiteral("taken.jpg"),
            QStringLiteral("入力されたファイル名はすでに存在します。\n入力し直して下さい。")},
        {QStringLiteral("/no/such/folder/x.jpg"),
            QStringLiteral("入力されたパスが存在しません。\n入力し直して下さい。")},
        {QStringLiteral(".."), QString()}, // a folder: the dialog opens it and stays
        {QStringLiteral("taken"),
            QStringLiteral("入力されたファイル名はすでに存在します。\n入力し直して下さい。")},
        {QStringLiteral("new.jpg"), QString()},
    };
    // The case "taken" has no extension, yet only taken.jpg exists, so it is refused only if the
    // dialog completes the name before it looks.
    for (const auto& c : cases) {
        // A new dialog for each case, because an accepted name closes it.
        auto dlg = Open(QStringLiteral("photo.jpg"));
        auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(c.typed);
        m_boxes.clear();
        dlg->OnOK();
        if (c.message.isEmpty()) {
            EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(c.typed);
        } else {
            ASSERT_EQ(m_boxes.count(), 1u) << qPrintable(c.typed);
            EXPECT_EQ(m_boxes.lastText(), c.message);
            EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("エクスポート"));
            EXPECT_TRUE(dlg->isVisible()) << "refused: the dialog stays";
        }
        if (c.typed == QStringLiteral("new.jpg")) {
            EXPECT_FALSE(dlg->isVisible());
            EXPECT_EQ(dlg->result(), IDOK);
            EXPECT_EQ(dlg->m_strPath, m_dir + QStringLiteral("/new.jpg"));
            // The plain OK gives 0; the test below expects -1 for skipping and -2 for saving all.
            EXPECT_EQ(dlg->m_nResult, 0);
            EXPECT_EQ(dlg->m_nFormat, 0);
            EXPECT_EQ(dlg->m_bAnnotation, 1);
        }
    }
}

TEST_F(DlgExport2Test, SkipSaveAllAndTheSameFormatOnlyMode)
{
    auto dlg = Open(QStringLiteral("photo.jpg"));
    ChooseFormat(*dlg, 10);
    Item<QSlider>(*dlg, IDC_EXPORT_COMPRESSION)->setValue(20);
    Item<QPushButton>(*dlg, IDC_EXPORT_SAVE_ALL)->click();
    EXPECT_EQ(dlg->m_nResult, -2);
    EXPECT_EQ(dlg->m_nFormat, 10);
    EXPECT_EQ(dlg->m_nCompression, 20);
    EXPECT_EQ(dlg->m_strBatchExt, QStringLiteral("jpg"));
    EXPECT_EQ(dlg->m_strPath, m_dir + QStringLiteral("/photo.jpg"));
    EXPECT_FALSE(dlg->isVisible());

    dlg = Open(QStringLiteral("photo.jpg"));
    Item<QPushButton>(*dlg, IDC_EXPORT_SKIP)->click();
    EXPECT_EQ(dlg->m_nResult, -1);
    EXPECT_FALSE(dlg->isVisible());

    // Mode 3 leaves a single format to choose, so the list has one entry and is disabled.
    dlg = Open(QStringLiteral("movie.mpg"), 3);
    auto* format = Item<QComboBox>(*dlg, IDC_EXPORT_FORMAT);
    EXPECT_EQ(format->count(), 1);
    EXPECT_FALSE(format->isEnabled());
    EXPECT_FALSE(Item<QCheckBox>(*dlg, IDC_EXPORT_ANNOTATION)->isEnabled());
    EXPECT_FALSE(Item<QCheckBox>(*dlg, IDC_EXPORT_MULTIPAGE)->isVisible());
    dlg->OnOK();
    // Open set this member to 1, so the 0 shows that OnOK wrote it.
    EXPECT_EQ(dlg->m_bAnnotation, 0) << "a disabled box gives no annotations";
    EXPECT_EQ(dlg->m_strPath, m_dir + QStringLiteral("/movie.mpg")) << qPrintable(dlg->m_strPath);
}

} // namespace
