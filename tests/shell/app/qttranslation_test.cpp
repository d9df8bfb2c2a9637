#include "shell/app/qttranslation.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

// Qt's own buttons and file dialogs speak Japanese like the rest of the program.
TEST(QtTranslationTest, QtsOwnTextsAreJapanese)
{
    ASSERT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    ASSERT_TRUE(InstallQtTranslation()) << "qt6-translations-l10n provides qtbase_ja";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    // The other tests of this program see Qt's texts as they were.
    for (QTranslator* t :
        QCoreApplication::instance()->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly))
        delete t;
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}
