// The detail columns of the program's own file dialogs: once a folder is listed,
// its size, kind and date columns are as wide as their widest text, also with
// the Japanese texts that Qt's default widths cut.
#include "platform/ui/filedialogcolumns.h"
#include "support/testenv.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

class FileDialogColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        m_folder = testsupport::MakeTempDir(QStringLiteral("columns"));
        for (const char* name : {"海.jpg", "運動会の写真.png", "memo.txt"}) {
            QFile f(m_folder + u'/' + QString::fromUtf8(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(123456, 'x'));
        }
    }
    void TearDown() override { QLocale::setDefault(m_savedLocale); }

    // Whether the listed folder's detail columns show their texts whole.
    static bool DetailsFit(QFileDialog& dialog, int files)
    {
        auto* model = dialog.findChild<QFileSystemModel*>();
        auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!model || !details || model->rowCount(details->rootIndex()) < files)
            return false;
        const QModelIndex root = details->rootIndex();
        for (int column = 1; column < details->header()->count(); ++column)
            for (int row = 0; row < model->rowCount(root); ++row)
                if (details->columnWidth(column)
                    < details->sizeHintForIndex(model->index(row, column, root)).width())
                    return false;
        return true;
    }

    QLocale m_savedLocale;
    QString m_folder;
};

TEST_F(FileDialogColumnsTest, ListedFolderShowsSizeKindAndDateWhole)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(440, 400);
    FitFileDialogColumns(dialog);
    dialog.setDirectory(m_folder);
    dialog.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return DetailsFit(dialog, 3); }, 60000));
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    EXPECT_GT(details->columnWidth(0), 0) << "the name column keeps its room";

    // Another folder is fitted when it is listed, too.
    const QString other = testsupport::MakeTempDir(QStringLiteral("columns2"));
    QFile big(other + QStringLiteral("/大きなファイル.dat"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(5 * 1024 * 1024, 'y'));
    big.close();
    for (int column = 1; column < details->header()->count(); ++column)
        details->setColumnWidth(column, 8);
    dialog.setDirectory(other);
    EXPECT_TRUE(QTest::qWaitFor([&] { return DetailsFit(dialog, 1); }, 60000));
}

} // namespace
