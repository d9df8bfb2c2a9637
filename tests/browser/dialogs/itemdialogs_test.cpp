// The item dialogs: the date check, the EXIF text added to the comment, the
// byte limits, the favourite boxes and the picture's preview.
#include "browser/dialogs/dlgeditcomment.h"
#include "browser/dialogs/dlgfavoriteregist.h"
#include "browser/dialogs/dlgproperty.h"
#include "browser/dialogs/dlgshotdateall.h"
#include "browser/dialogs/itempreview.h"
#include "platform/text/cp932.h"
#include "shell/controls/bytelimitedtextedit.h"
#include "support/testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using testsupport::MessageRecorder;

namespace {

// A zero timer is queued before DoModal starts its event loop, so the callback runs once the
// dialog is up and can click, type and check visibility there. The callback has to end the dialog,
// by a button or by EndDialog, or DoModal does not return. With the dialog as context object, the
// timer is dropped if the dialog is destroyed first.
template <class Dialog> int RunModal(Dialog& dlg, const std::function<void()>& inside)
{
    QTimer::singleShot(0, &dlg, inside);
    return dlg.DoModal();
}

// Text goes in as an input method commit, so it passes through the editor's own input handling, as
// typing does, which setText would bypass. sendEvent delivers at once, and the caller can read the
// result on the next line.
void Commit(QWidget* edit, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(edit, &event);
}

// One row of input for the two date dialogs. The fields are strings because the edits hold text,
// so that empty and non-numeric entries can be tried as well.
struct DateCase {
    const char* year;
    const char* month;
    const char* day;
    const char* hour;
    const char* minute;
    const char* second;
    int expected; // 0 accepted, 1 the date message, 2 the time message
};

// The rows stand on both sides of each limit: year 99 is refused and 100 accepted, 9999 accepted
// and 10000 refused, and 29 February passes in 2004 but not in 2005. Hour 24, minute 60 and second
// 60 give the time message. An empty time is accepted while an empty date is not, and letters
// after the digits, as in 2005x and 7a, do not cause a refusal.
const DateCase kDateCases[]{
    {"99", "1", "1", "0", "0", "0", 1},
    {"100", "1", "1", "0", "0", "0", 0},
    {"9999", "12", "31", "23", "59", "59", 0},
    {"10000", "1", "1", "0", "0", "0", 1},
    {"2004", "2", "29", "12", "0", "0", 0},
    {"2005", "2", "29", "12", "0", "0", 1},
    {"2005", "13", "1", "", "", "", 1},
    {"", "", "", "", "", "", 1},
    {"2005", "3", "1", "24", "0", "0", 2},
    {"2005", "3", "1", "10", "60", "0", 2},
    {"2005", "3", "1", "10", "0", "60", 2},
    {"2005", "3", "1", "", "", "", 0},
    {"2005x", "3", "1", "7a", "", "", 0},
};

// Each row is run twice: typed into the edits of the batch dialog, then handed to the property
// dialog through its members before it opens. Both must accept and refuse the same input and
// differ only in the caption of the message.
TEST(ShotDateDialogs, TheDateAndTimeTableInBothDialogs)
{
    for (const DateCase& c : kDateCases) {
        const QString fields[6]{QString::fromUtf8(c.year), QString::fromUtf8(c.month),
            QString::fromUtf8(c.day), QString::fromUtf8(c.hour), QString::fromUtf8(c.minute),
            QString::fromUtf8(c.second)};
        const QString where = fields[0] + u'-' + fields[1] + u'-' + fields[2] + u' ' + fields[3] + u':'
            + fields[4] + u':' + fields[5];
        {
            // A recorder for each dialog starts its count at nought, so the expected single
            // message cannot be one left from the previous row.
            MessageRecorder boxes;
            CDlgShotDateAll dlg;
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("撮影日時の一括設定"));
            const int ids[6]{CDlgShotDateAll::IDC_YEAR, CDlgShotDateAll::IDC_MONTH, CDlgShotDateAll::IDC_DAY,
                CDlgShotDateAll::IDC_HOUR, CDlgShotDateAll::IDC_MINUTE, CDlgShotDateAll::IDC_SECOND};
            bool stayed = false;
            const int result = RunModal(dlg, [&] {
                for (int i = 0; i < 6; ++i)
                    dlg.GetDlgItem<QLineEdit>(ids[i])->setText(fields[i]);
                dlg.GetDlgItem<QPushButton>(IDOK)->click();
                // Visibility is read directly after the click: an accepted OK has closed the
                // dialog by then, a refused one has left it open. The refused one must be
                // cancelled here, or the modal loop would go on for ever.
                stayed = dlg.isVisible();
                if (stayed)
                    dlg.EndDialog(IDCANCEL);
            });
            EXPECT_EQ(result == IDOK, c.expected == 0) << qPrintable(where);
            EXPECT_EQ(stayed, c.expected != 0) << qPrintable(where);
            if (c.expected == 0) {
                EXPECT_EQ(boxes.count(), 0u);
                // The members are compared with the raw text, so an accepted entry is stored as it
                // was typed; for the last row that is 2005x, not 2005.
                EXPECT_EQ(dlg.m_strYear, fields[0]);
                EXPECT_EQ(dlg.m_strSecond, fields[5]);
            } else {
                // The fatal form is needed because the lines below read the last message, which
                // exists only if one was recorded.
                ASSERT_EQ(boxes.count(), 1u) << qPrintable(where);
                EXPECT_EQ(boxes.lastText(),
                    c.expected == 1 ? QStringLiteral("日付が無効です。\n入力し直して下さい。")
                                    : QStringLiteral("時間が無効です。\n入力し直して下さい。"));
                EXPECT_EQ(boxes.lastCaption(), QStringLiteral("撮影日時の変更"));
            }
        }
        {
            MessageRecorder boxes;
            CDlgProperty dlg;
            // The members are set before DoModal, and the callback only presses OK, so the values
            // checked are those the dialog took over from its members.
            dlg.m_strYear = fields[0];
            dlg.m_strMonth = fields[1];
            dlg.m_strDay = fields[2];
            dlg.m_strHour = fields[3];
            dlg.m_strMinute = fields[4];
            dlg.m_strSecond = fields[5];
            const int result = RunModal(dlg, [&] {
                dlg.GetDlgItem<QPushButton>(IDOK)->click();
                if (dlg.isVisible())
                    dlg.EndDialog(IDCANCEL);
            });
            EXPECT_EQ(result == IDOK, c.expected == 0) << qPrintable(where);
            if (c.expected != 0) {
                ASSERT_EQ(boxes.count(), 1u);
                EXPECT_EQ(boxes.lastCaption(), QStringLiteral("登録情報の変更"));
            }
        }
    }
}

// The append button joins the EXIF text to the comment, with a line break between them only if the
// comment is not empty. OK then stores the result, cut to 250 bytes in code page 932 with a
// message if it was longer.
TEST(DlgProperty, ExifTextJoinsTheCommentOnALineOfItsOwnAndIsCutOnAWholeCharacter)
{
    struct Case {
        QString comment;
        QString exif;
        QString expected;
        bool cut;
    };
    // U+3042 takes two bytes in code page 932, so 124 of them and one x make 249. The line break
    // brings the text to exactly 250, and the appended character would need bytes 251 and 252, so
    // it is dropped whole.
    const QString kanji249 = QString(124, QChar(0x3042)) + u'x'; // 248 + 1 bytes
    const Case cases[]{
        {QString(), QStringLiteral("撮影日時:2005/01/01"), QStringLiteral("撮影日時:2005/01/01"), false},
        {QStringLiteral("海"), QStringLiteral("機種:X"), QStringLiteral("海\n機種:X"), false},
        // 249 bytes, a line break, and a double-byte character that would end at
        // byte 252: the cut keeps 250 bytes and no half character.
        {kanji249, QStringLiteral("撮"), kanji249 + u'\n', true},
    };
    for (const Case& c : cases) {
        MessageRecorder boxes;
        CDlgProperty dlg;
        dlg.m_strComment = c.comment;
        dlg.m_strExifForComment = c.exif;
        // OK runs the date check too, and an empty date is refused, so a valid one is needed for
        // the dialog to close. The time may stay empty.
        dlg.m_strYear = QStringLiteral("2005");
        dlg.m_strMonth = dlg.m_strDay = QStringLiteral("1");
        const int result = RunModal(dlg, [&] {
            dlg.GetDlgItem<QPushButton>(CDlgProperty::IDC_APPEND_EXIF)->click();
            dlg.GetDlgItem<QPushButton>(IDOK)->click();
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.m_strComment, c.expected);
        EXPECT_LE(cp932::byteLength(dlg.m_strComment), 250);
        // The message belongs to the cut alone: the two short cases must pass without a box.
        EXPECT_EQ(boxes.count(), c.cut ? 1u : 0u);
        if (c.cut) {
            EXPECT_EQ(boxes.lastText(),
                QStringLiteral("コメントの文字数が多すぎます。\n半角250文字、全角125文字までで"
                               "す。\nオーバーした文字は切り捨てます。"));
        }
    }
}

// The limits hold while text is entered, not only on OK. The dialog is never run here; its
// controls can be reached as soon as it is constructed.
TEST(DlgProperty, TypingKeepsToTheByteLimits)
{
    CDlgProperty dlg;
    auto* creator = dlg.GetDlgItem<QLineEdit>(CDlgProperty::IDC_CREATOR);
    ASSERT_NE(creator, nullptr);
    creator->setFocus();
    Commit(creator, QString(24, QChar(0x6771))); // 48 bytes
    Commit(creator, QStringLiteral("西")); // 50
    Commit(creator, QStringLiteral("南")); // would be 52: refused
    // The limit itself is allowed: 48 and 2 bytes make 50, and the third commit finds no room and
    // leaves the text unchanged.
    EXPECT_EQ(cp932::byteLength(creator->text()), 50);
    auto* comment = dlg.GetDlgItem<CByteLimitedTextEdit>(CDlgProperty::IDC_COMMENT);
    ASSERT_NE(comment, nullptr);
    Commit(comment, QString(249, u'a'));
    Commit(comment, QStringLiteral("あい")); // one byte left: nothing of a double-byte character
    EXPECT_EQ(comment->toPlainText(), QString(249, u'a'));
    // A commit that is too long is cut rather than refused as a whole: with 249 bytes present, the
    // first z fills byte 250 and the second is lost.
    Commit(comment, QStringLiteral("zz"));
    EXPECT_EQ(comment->toPlainText(), QString(249, u'a') + u'z');
}

// Only the marks that are set show their icon and name. The control numbers run on from the first
// one, so mark k is found at the first number plus k. The checks are made inside the modal run
// because isVisible is false for the children of a dialog not yet shown.
TEST(DlgProperty, FavouriteMarksAndTheirNames)
{
    CDlgProperty dlg;
    dlg.m_bFavorite = {0, 0, 1, 0, 0, 1};
    dlg.m_strYear = QStringLiteral("2005");
    dlg.m_strMonth = dlg.m_strDay = QStringLiteral("1");
    RunModal(dlg, [&] {
        for (int k = 0; k < 6; ++k) {
            const bool shown = k == 2 || k == 5;
            EXPECT_EQ(dlg.GetDlgItem(CDlgProperty::IDC_TAG_ICON_FIRST + k)->isVisible(), shown) << k;
            auto* label = dlg.GetDlgItem<QLabel>(CDlgProperty::IDC_TAG_LABEL_FIRST + k);
            EXPECT_EQ(label->isVisible(), shown) << k;
            if (shown) {
                // The names count from one in full-width digits: U+FF11 is the digit one, so k = 2
                // gives U+FF13, the digit three.
                EXPECT_EQ(label->text(), QStringLiteral("お気に入り%1").arg(QChar(0xFF11 + k)));
            }
        }
        dlg.EndDialog(IDCANCEL);
    });
}

// A box offers the indeterminate state only if it starts in it. The others switch between on and
// off, so a mark on which the items agree cannot be turned into an undecided one.
TEST(DlgFavoriteRegist, OnlyADisagreeingMarkCanStayIndeterminate)
{
    CDlgFavoriteRegist dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("お気に入りに登録"));
    // The values are those of Qt::CheckState: 0 unchecked, 1 partially checked in Qt's own
    // numbering but checked here, and 2 the undecided mark, which the third box shows as partially
    // checked.
    dlg.m_nState = {1, 0, 2, 0, 0, 1};
    const int result = RunModal(dlg, [&] {
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(dlg.CheckBox(k)->isTristate(), k == 2) << k;
        QCheckBox* third = dlg.CheckBox(2);
        EXPECT_EQ(third->checkState(), Qt::PartiallyChecked);
        // Cycles through all three states.
        QTest::mouseClick(third, Qt::LeftButton);
        const Qt::CheckState a = third->checkState();
        QTest::mouseClick(third, Qt::LeftButton);
        const Qt::CheckState b = third->checkState();
        QTest::mouseClick(third, Qt::LeftButton);
        EXPECT_EQ(third->checkState(), Qt::PartiallyChecked);
        EXPECT_NE(a, b);
        QCheckBox* first = dlg.CheckBox(0);
        // Starting from checked, three clicks give off, on, off, which is why state 0 is expected
        // after OK.
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(first, Qt::LeftButton);
            EXPECT_NE(first->checkState(), Qt::PartiallyChecked);
        }
        QTest::mouseClick(dlg.CheckBox(1), Qt::LeftButton);
        dlg.GetDlgItem<QPushButton>(IDOK)->click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_nState[0], 0) << "three clicks from checked";
    EXPECT_EQ(dlg.m_nState[1], 1);
    // Three clicks brought this box back to the undecided state, and OK must store that as 2 and
    // not as on or off.
    EXPECT_EQ(dlg.m_nState[2], 2);
    EXPECT_EQ(dlg.m_nState[5], 1);
}

// The shown size is bounded by 160 by 120 and the tighter side decides: 320x120 is halved to
// 160x60 by its width, 100x300 is scaled by 0.4 to 40x120 by its height. 80x60 is not enlarged.
TEST(ItemPreview, SmallPicturesKeepTheirSizeLargeOnesShrinkInProportion)
{
    struct Case {
        QSize picture;
        QSize shown;
    };
    const Case cases[]{
        {{80, 60}, {80, 60}},
        {{320, 120}, {160, 60}},
        {{100, 300}, {40, 120}},
        {{160, 120}, {160, 120}},
    };
    for (const Case& c : cases) {
        CDlgEditComment dlg;
        QImage picture(c.picture, QImage::Format_RGB32);
        picture.fill(Qt::red);
        dlg.m_Picture = picture;
        dlg.m_strTitle = QStringLiteral("花.jpg");
        RunModal(dlg, [&] {
            QWidget* area = dlg.PreviewArea();
            // The picture's label is found by its object name, so the name is part of what this
            // test depends on.
            auto* shown = area->findChild<QLabel*>(QStringLiteral("2000"));
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->size(), c.shown);
            // The label is centred, and the shift halves the free space rounding down: 60 free
            // pixels give an offset of 30, 5 give 2.
            EXPECT_EQ(shown->pos(),
                QPoint((area->width() - c.shown.width()) >> 1, (area->height() - c.shown.height()) >> 1));
            EXPECT_EQ(dlg.GetDlgItem<QLabel>(CDlgEditComment::IDC_TITLE)->text(), QStringLiteral("花.jpg"));
            dlg.EndDialog(IDCANCEL);
        });
    }
    // An encrypted item shows no picture even if one was handed over: the label must not exist at
    // all. The image's pixels are left unset, since nothing is to draw them.
    CDlgEditComment encrypted;
    encrypted.m_Picture = QImage(10, 10, QImage::Format_RGB32);
    encrypted.m_bEncrypted = true;
    RunModal(encrypted, [&] {
        EXPECT_EQ(encrypted.PreviewArea()->findChild<QLabel*>(QStringLiteral("2000")), nullptr);
        encrypted.EndDialog(IDCANCEL);
    });
}

} // namespace
