#include "shell/controls/titleedit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A window that lays out captions, with the field over one of them and a second
// control to move the focus to.
struct Host {
    Host()
    {
        window.resize(300, 120);
        other = new QWidget(&window);
        other->setFocusPolicy(Qt::StrongFocus);
        other->setGeometry(0, 80, 40, 20);
        edit = new CTitleEdit(&window, 2024);
        edit->setGeometry(100, 10, 80, 22);
        edit->SetMinWidth(80);
        edit->setText(QStringLiteral("旅行"));
        edit->m_strOriginal = edit->text();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        edit->Begin();
        QApplication::processEvents();
    }
    QWidget window;
    QWidget* other = nullptr;
    CTitleEdit* edit = nullptr;
};

TEST(TitleEdit, EndsOnceAndSaysWhetherCancelled)
{
    struct Case {
        const char* name;
        std::function<void(Host&)> end;
        bool cancelled;
    };
    const Case cases[]{
        {"Enter", [](Host& h) { QTest::keyClick(h.edit, Qt::Key_Return); }, false},
        {"Esc", [](Host& h) { QTest::keyClick(h.edit, Qt::Key_Escape); }, true},
        // The field holds the mouse: a press anywhere outside reaches it.
        {"click outside",
            [](Host& h) { QTest::mouseClick(h.edit, Qt::LeftButton, Qt::NoModifier, QPoint(-50, 60)); },
            false},
        {"focus loss", [](Host& h) { h.other->setFocus(); }, false},
    };
    for (const Case& c : cases) {
        Host h;
        ASSERT_TRUE(h.edit->hasFocus()) << c.name;
        EXPECT_EQ(h.edit->selectedText(), QStringLiteral("旅行")) << c.name;
        QSignalSpy ended(h.edit, &CTitleEdit::EditEnded);
        c.end(h);
        // What follows an end (the focus going, another key) reports nothing more.
        h.other->setFocus();
        QTest::keyClick(h.edit, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended.count() > 0; }, 60000)) << c.name;
        QTest::qWait(20);
        ASSERT_EQ(ended.count(), 1) << c.name;
        EXPECT_EQ(ended.at(0).at(0).toInt(), 2024) << c.name;
        EXPECT_EQ(ended.at(0).at(1).toBool(), c.cancelled) << c.name;
        EXPECT_FALSE(h.edit->isVisible()) << c.name;
        EXPECT_EQ(h.edit->text(), QStringLiteral("旅行")) << c.name << ": the text stays for the owner";
        EXPECT_NE(QWidget::mouseGrabber(), h.edit) << c.name;
    }
}

TEST(TitleEdit, ClickInsideKeepsEditing)
{
    Host h;
    QSignalSpy ended(h.edit, &CTitleEdit::EditEnded);
    QTest::mouseClick(h.edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::qWait(20);
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(h.edit->isVisible());
}

TEST(TitleEdit, GrowsWithItsTextWithinTheParent)
{
    Host h;
    QFont bold = h.edit->font();
    bold.setBold(true);
    h.edit->SetMeasureFont(bold);
    const QFontMetrics fm(bold);
    // Japanese arrives as an input method's commit.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("夏の北海道旅行記録"));
    QApplication::sendEvent(h.edit, &commit);
    const QString typed = h.edit->text();
    EXPECT_EQ(typed, QStringLiteral("夏の北海道旅行記録"));
    EXPECT_EQ(h.edit->width(), std::max(80, std::min(fm.horizontalAdvance(typed) + 4, 300 - 100)));
    EXPECT_GT(h.edit->width(), 80);
    // Typing past the parent's right edge stops at that edge.
    QTest::keyClicks(h.edit, QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(h.edit->x() + h.edit->width(), 300);
    EXPECT_EQ(h.edit->height(), 22) << "height and place are kept";
    EXPECT_EQ(h.edit->x(), 100);
    // Deleting never makes it narrower than the minimum.
    h.edit->selectAll();
    QTest::keyClick(h.edit, Qt::Key_Delete);
    EXPECT_EQ(h.edit->width(), 80);
}

} // namespace
