// The correction dialog on pictures of a generated album, driven through its
// buttons: the automatic correction it opens with and saves at once, two
// corrections with and without "修整確定", "修整無効", and a picture that cannot
// be decoded, which closes the dialog without anything offered for saving.
#include "correction/dialogs/beforeafterpair.h"
#include "correction/dialogs/dlgdeshakcorrect.h"
#include "correction/dialogs/dlgretouch.h"
#include "correction/dialogs/dlgretouchmanual.h"
#include "correction/engine/correctionengine.h"
#include "correction/panels/effectpanel.h"
#include "correction/panels/manualpanel.h"
#include "platform/imaging/leadex.h"
#include "support/camerafaults.h"
#include "support/currentalbumtest.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

using testsupport::ReadBytes;

// Stand-ins for the shake and defocus analysis and correction: the correction
// gives the inverted picture and records what it was asked.
struct BlurCall {
    // These are the values as the dialog hands them on, not its slider positions: a direction of
    // 270 arrives here as 90.
    double length, angle, radius, strength;
};
// This fixture has no SetUp that resets these globals, so a test that reads them must clear them
// first.
std::vector<BlurCall> g_blurCalls;
int g_analyses = 0;

// Inverting is exact and easy to tell from the source (a level of 90 becomes 165), so a test can
// compare the result pixel for pixel. The status of SetImage is passed on, 0 meaning success.
int InvertingCorrect(CLead& source, CLead& target, IProgress*, double length, double angle, double radius,
    double strength, bool)
{
    g_blurCalls.push_back({length, angle, radius, strength});
    QImage img = source.ToImage();
    img.invertPixels();
    return target.SetImage(img);
}

int CountingAnalyze(CLead&, IProgress*, double* length, double* angle, double* radius, bool)
{
    // The measures written below differ from those the test stores (direction 20 against 270), so
    // an unwanted analysis would show in the slider positions as well as in this count.
    ++g_analyses;
    *length = 3;
    *angle = 20;
    *radius = 1;
    return 0;
}

// Runs body in the shake and defocus dialog once its opening recompute is done.
void WhenDeshakIdle(std::function<void(CDlgDeshakCorrect&)> body)
{
    // The callback runs after this function has returned, so body is captured by value.
    testsupport::WhenModal("CDlgDeshakCorrect", [body](QWidget* w) {
        auto* dlg = qobject_cast<CDlgDeshakCorrect*>(w);
        // While the dialog is busy the callback arms itself again and returns; waiting in a loop
        // here would hold up the recompute it is waiting for.
        if (!dlg || dlg->IsBusy()) {
            WhenDeshakIdle(body);
            return;
        }
        QTest::qWait(20);
        // The body normally ends the dialog, which may also destroy it; QPointer then turns null,
        // where a plain pointer would dangle.
        const QPointer<CDlgDeshakCorrect> guard(dlg);
        body(*dlg);
        // A dialog that is still visible would keep DoModal from returning, for instance after a
        // failed ASSERT left the body early.
        if (guard && guard->isVisible())
            guard->EndDialog(IDCANCEL);
    });
}

// Pictures are PNG, which loses nothing, so saved files can be compared exactly. The helpers bring
// each image to RGB888 first, because QImages with the same colours but different formats can
// compare unequal.
class RetouchDialogTest : public CurrentAlbumTest
{
protected:
    ItemData AddPicture(const QString& title, int w = 160, int h = 120)
    {
        QImage img(w, h, QImage::Format_RGB888);
        // At 160 x 120 red runs from 90 to 159, green from 70 to 119 and blue from 40 to 55. No
        // channel fills the range and the picture leans to red, which leaves an automatic
        // correction something to change.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixelColor(x, y, QColor(90 + (x * 70 / w), 70 + (y * 50 / h), 40 + ((x ^ y) & 15)));
        EXPECT_TRUE(img.save(Path(title), "PNG"));
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("png");
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root.FolderNo;
        item.ItemDateTime = COleDateTime(QDateTime::currentDateTime());
        // AddItem fills in the ItemNo that the tests give to the dialog, so the item is returned
        // only after this call.
        EXPECT_TRUE(db().AddItem(item));
        return item;
    }
    // Title and extension must agree with the row made in AddPicture, since the tests use this
    // path to reach the same file as the dialog.
    QString Path(const QString& title) const { return m_albumDir + u'/' + title + QStringLiteral(".png"); }
    static QImage Read(const QString& path) { return QImage(path).convertToFormat(QImage::Format_RGB888); }
    static QImage Shown(const CLeadEx& c) { return c.ToImage().convertToFormat(QImage::Format_RGB888); }
    // Builds an expected picture by running the engine's own functions on a source. Comparisons
    // against it check which steps ran and on which picture, not how good the correction looks.
    static QImage Apply(const QImage& source, const std::function<void(CLeadEx&)>& f)
    {
        CLeadEx c;
        EXPECT_EQ(c.SetImage24(source, 0, 0), 0);
        f(c);
        return Shown(c);
    }
    static void Click(QWidget* dialog, int id)
    {
        // Buttons are found by object name, which is the control id in decimal. A failed ASSERT
        // here leaves only Click, so the calling lambda still goes on to its next step.
        auto* b = dialog->findChild<QPushButton*>(QString::number(id));
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isEnabled()) << id;
        // If the button opens another dialog, that dialog runs inside this call; its WhenModal
        // handler must therefore be armed before Click, and its result can be read right after.
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

TEST_F(RetouchDialogTest, OverwriteAtOnceSavesTheAutomaticCorrection)
{
    const ItemData item = AddPicture(QStringLiteral("cast"));
    // Read before the dialog runs, because the overwrite replaces this file.
    const QImage original = Read(Path(QStringLiteral("cast")));
    CDlgRetouch dlg;
    dlg.m_nItemNo = item.ItemNo;
    bool autoGreyed = false;
    testsupport::WhenModal("CDlgRetouch", [&](QWidget* w) {
        // The button is read before anything is pressed: the correction is already applied at
        // opening, so it has to be disabled.
        autoGreyed = !w->findChild<QPushButton*>(QString::number(CDlgRetouch::IDC_AUTO))->isEnabled();
        Click(w, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), CDlgRetouch::RESULT_NEXT);
    EXPECT_TRUE(autoGreyed);
    EXPECT_EQ(Read(Path(QStringLiteral("cast"))), Apply(original, [](CLeadEx& c) { AutoCorrectLevels(&c); }));
    EXPECT_EQ(dlg.m_auWorkItemsB, std::vector<quint32>{quint32(item.ItemNo)});
    EXPECT_EQ(dlg.m_changes.pictureChanged, QList<qint32>{item.ItemNo});
}

TEST_F(RetouchDialogTest, CorrectionsStartFromTheBeforePictureUntilAcceptedAndDiscardReturnsToTheFile)
{
    const ItemData item = AddPicture(QStringLiteral("p"));
    const QImage original = Read(Path(QStringLiteral("p")));
    const QByteArray bytes = ReadBytes(Path(QStringLiteral("p")));
    const double width = original.width();
    auto manual = [width](CLeadEx& c) { ApplyManualAdjustments(&c, ManualValues{.contrast = 300}, width); };
    // Effect 0 and amount 5 must match what the effect dialog opens with, since the test only
    // presses OK there.
    auto glow = [width](CLeadEx& c) { ApplyEffect(&c, 0, {5, width}); };
    // The manual dialog with contrast at +300; the effect dialog as it opens.
    auto manualDialog = [](QWidget* w) {
        auto* d = static_cast<CDlgRetouchManual*>(w);
        // The slider position is not the contrast itself: 130 corresponds to the 300 in the manual
        // lambda above, so the two have to be changed together.
        d->Manual().Slider(CManualPanel::Contrast)->setValue(130);
        QTest::mouseClick(w->findChild<QPushButton*>(QString::number(IDOK)), Qt::LeftButton);
    };
    // Only presses OK, so it also serves the later manual opening, where the remembered values
    // must do the work.
    auto effectDialog = [](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>(QString::number(IDOK)), Qt::LeftButton);
    };

    CDlgRetouch dlg;
    dlg.m_nItemNo = item.ItemNo;
    QImage second, combined, discardedBefore, discardedAfter;
    int stateAfterEffect = -1;
    testsupport::WhenModal("CDlgRetouch", [&](QWidget* w) {
        auto* d = static_cast<CDlgRetouch*>(w);
        testsupport::WhenModal("CDlgRetouchManual", manualDialog);
        Click(w, CDlgRetouch::IDC_MANUAL);
        // The effects open in the same dialog class as the manual values, hence the same class
        // name with a different handler.
        testsupport::WhenModal("CDlgRetouchManual", effectDialog);
        Click(w, CDlgRetouch::IDC_EFFECTS);
        stateAfterEffect = d->State();
        // The manual correction was not accepted, so the effect starts from the before picture
        // again and this must show the glow alone.
        second = Shown(d->Pair().After());
        Click(w, CDlgRetouch::IDC_ACCEPT);
        // The manual values are remembered for the next opening on this picture.
        testsupport::WhenModal("CDlgRetouchManual", effectDialog);
        Click(w, CDlgRetouch::IDC_MANUAL);
        // After the accept the glow is part of the before picture, so the manual values now come
        // on top of it.
        combined = Shown(d->Pair().After());
        // Discard goes back past the accepted glow too, to the picture as it is in the file; both
        // sides are captured to prove it.
        Click(w, CDlgRetouch::IDC_DISCARD);
        discardedBefore = Shown(d->Pair().Before());
        discardedAfter = Shown(d->Pair().After());
        Click(w, CDlgRetouch::IDC_SKIP);
    });
    EXPECT_EQ(dlg.DoModal(), CDlgRetouch::RESULT_NEXT);
    EXPECT_EQ(stateAfterEffect, CDlgRetouch::EFFECT);
    EXPECT_EQ(second, Apply(original, glow));
    EXPECT_EQ(combined, Apply(Apply(original, glow), manual));
    EXPECT_EQ(discardedBefore, original);
    EXPECT_EQ(discardedAfter, original);
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("p"))), bytes); // skipped: nothing written
    EXPECT_TRUE(dlg.m_auWorkItemsB.empty());
}

TEST_F(RetouchDialogTest, TheShakeAndDefocusButtonOpensItsDialogWhichHandsBackItsPreview)
{
    g_blurCalls.clear();
    g_analyses = 0;
    // The two hooks are static and outlive this test, so the present functions are kept to be put
    // back.
    const auto realCorrect = CDeshakCorrectBase::s_correctBlur;
    const auto realAnalyze = CDeshakCorrectBase::s_analyzeBlur;
    CDeshakCorrectBase::s_correctBlur = InvertingCorrect;
    CDeshakCorrectBase::s_analyzeBlur = CountingAnalyze;
    // A scope guard: the deleter restores the hooks on every way out, including a failed ASSERT.
    // The pointer is never used; it is this only because unique_ptr does not call its deleter for
    // null.
    const std::unique_ptr<void, std::function<void(void*)>> restore(this, [=](void*) {
        CDeshakCorrectBase::s_correctBlur = realCorrect;
        CDeshakCorrectBase::s_analyzeBlur = realAnalyze;
    });
    ItemData item = AddPicture(QStringLiteral("shaken"));
    item.TebureLen = 4;
    item.TebureAngle = 270;
    item.PinbokeRadius = 1;
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_BLUR, item));
    const QImage original = Read(Path(QStringLiteral("shaken")));
    QImage inverted = original;
    inverted.invertPixels();

    CDlgRetouch dlg;
    dlg.m_nItemNo = item.ItemNo;
    QImage handedBack;
    int state = -1;
    bool discardOn = false;
    std::array<int, 4> afterOk{}, afterCancel{}, atSecondOpening{};
    testsupport::WhenModal("CDlgRetouch", [&](QWidget* w) {
        auto* d = static_cast<CDlgRetouch*>(w);
        WhenDeshakIdle([&](CDlgDeshakCorrect& deshak) {
            // Both widths start at 10 and the strength at 0; only the direction, 270, comes from
            // the stored measures.
            EXPECT_EQ(deshak.Positions(), (std::array<int, 4>{10, 270, 10, 0}));
            EXPECT_EQ(deshak.Pair().Before().ToImage().convertToFormat(QImage::Format_RGB888), original);
            deshak.Slider(3)->setValue(4); // the strength, let go
            QTest::qWait(20);
            deshak.GetDlgItem<QPushButton>(IDOK)->click();
        });
        Click(w, CDlgRetouch::IDC_BLUR);
        handedBack = Shown(d->Pair().After());
        state = d->State();
        discardOn = d->GetDlgItem<QPushButton>(CDlgRetouch::IDC_DISCARD)->isEnabled();
        afterOk = d->BlurPositions();
        // Opened again: the positions are those left; a Cancel puts them back.
        WhenDeshakIdle([&](CDlgDeshakCorrect& deshak) {
            atSecondOpening = deshak.Positions();
            // This change is there to be undone: after Cancel the first position must be 10 again,
            // not 14.
            deshak.Slider(0)->setValue(14);
            QTest::qWait(20);
            deshak.GetDlgItem<QPushButton>(IDCANCEL)->click();
        });
        Click(w, CDlgRetouch::IDC_BLUR);
        afterCancel = d->BlurPositions();
        Click(w, CDlgRetouch::IDC_SKIP);
    });
    EXPECT_EQ(dlg.DoModal(), CDlgRetouch::RESULT_NEXT);
    EXPECT_EQ(g_analyses, 0) << "the stored measures are used";
    // An ASSERT, because front() on an empty vector is undefined.
    ASSERT_FALSE(g_blurCalls.empty());
    // A blur along 270 degrees lies on the same line as one along 90, and the correction is given
    // the latter.
    EXPECT_DOUBLE_EQ(g_blurCalls.front().angle, 90.0);
    EXPECT_DOUBLE_EQ(g_blurCalls.front().strength, 4.0);
    EXPECT_EQ(handedBack, inverted);
    EXPECT_EQ(state, CDlgRetouch::BLUR);
    EXPECT_TRUE(discardOn);
    EXPECT_EQ(afterOk, (std::array<int, 4>{10, 270, 10, 4}));
    EXPECT_EQ(atSecondOpening, afterOk);
    EXPECT_EQ(afterCancel, afterOk);
}

TEST_F(RetouchDialogTest, AShakeAndDefocusCorrectionNeedsATwentyFourBitPicture)
{
    // 8 bits over a colour palette (8-bit grey is corrected on its levels).
    QImage palette(120, 90, QImage::Format_Indexed8);
    // The entries are real colours, not greys: entry 60 is (60, 195, 164). A grey table would make
    // this a picture the correction accepts.
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table << qRgb(i, 255 - i, (i * 7) & 0xFF);
    palette.setColorTable(table);
    // With 120 columns the indices run from 60 to 179, so the cast to a byte never wraps.
    for (int y = 0; y < palette.height(); ++y)
        for (int x = 0; x < palette.width(); ++x)
            palette.scanLine(y)[x] = uchar(60 + x);
    ItemData item = AddPicture(QStringLiteral("grey"));
    // Must follow AddPicture, which writes a 24-bit PNG under the same name; this replaces it
    // while the row stays.
    ASSERT_TRUE(palette.save(Path(QStringLiteral("grey")), "PNG"));
    testsupport::MessageRecorder boxes;
    CDlgRetouch dlg;
    dlg.m_nItemNo = item.ItemNo;
    bool opened = false;
    // Armed only to catch a dialog that should not appear. Ending it at once makes the test fail
    // on opened instead of hanging.
    testsupport::WhenModal("CDlgDeshakCorrect", [&](QWidget* w) {
        opened = true;
        static_cast<CDialogBase*>(w)->EndDialog(IDCANCEL);
    });
    testsupport::WhenModal("CDlgRetouch", [&](QWidget* w) {
        Click(w, CDlgRetouch::IDC_BLUR);
        Click(w, CDlgRetouch::IDC_SKIP);
    });
    EXPECT_EQ(dlg.DoModal(), CDlgRetouch::RESULT_NEXT);
    EXPECT_FALSE(opened);
    EXPECT_EQ(boxes.lastText(),
        QStringLiteral("この画像は24ビット画像ではないので手ぶれ・ピンぼけの修整を行うことができません。"));
    EXPECT_EQ(boxes.lastCaption(), QStringLiteral("修整"));
}

TEST_F(RetouchDialogTest, APictureThatDoesNotDecodeClosesTheDialogUntouched)
{
    const ItemData item = AddPicture(QStringLiteral("broken"));
    // The 30 bytes are the 8-byte PNG signature, 21 characters of text and the literal's closing
    // zero. The file starts like a PNG but has no image behind it.
    const QByteArray garbage("\x89PNG\r\n\x1a\n not a picture at all", 30);
    ASSERT_TRUE(testsupport::WriteBytes(Path(QStringLiteral("broken")), garbage));
    CDlgRetouch dlg;
    dlg.m_nItemNo = item.ItemNo;
    // No WhenModal handler is armed here, so the dialog has to come back from DoModal by itself.
    EXPECT_EQ(dlg.DoModal(), CDlgRetouch::RESULT_NEXT);
    EXPECT_TRUE(dlg.m_bLoadFailed);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("broken"))), garbage);
    // The same object serves the next picture of the run afresh.
    const ItemData good = AddPicture(QStringLiteral("good"));
    dlg.m_nItemNo = good.ItemNo;
    // Cancel ends the whole run with RESULT_END, whereas skip, overwrite and the failed load give
    // RESULT_NEXT.
    testsupport::WhenModal("CDlgRetouch", [](QWidget* w) { Click(w, IDCANCEL); });
    EXPECT_EQ(dlg.DoModal(), CDlgRetouch::RESULT_END);
    EXPECT_FALSE(dlg.m_bLoadFailed);
}

// A photograph as a user has it, white-balanced for the wrong light, and
// shaken or defocused: "上書き保存" right after opening keeps the automatic
// correction, "手ぶれ・ピンぼけ自動修整" the deblur and the levels after it. The
// saved file is judged against the untouched photograph by its channel means.
TEST_F(RetouchDialogTest, AnOrangeCastPhotographIsCorrectedTowardsTheUntouchedOne)
{
    using namespace camerafaults;
    struct Case {
        const char* photo;
        bool shaken; // shaken 9 px at 30 degrees as well, corrected with "手ぶれ・ピンぼけ自動修整"
    };
    for (const Case c :
        {Case{"chelsea.png", false}, Case{"astronaut.png", false}, Case{"coffee.png", true}}) {
        SCOPED_TRACE(c.photo);
        const QImage untouched = camerafaults::Photo(c.photo);
        ASSERT_FALSE(untouched.isNull());
        // Red is raised and blue lowered while green stays, which gives the orange cast; the
        // checks below look at those two channels for overshoot.
        QImage faulty = LightGain(untouched, 1.35, 1.0, 0.65);
        if (c.shaken)
            faulty = Shake(faulty, 9.0, 30.0, Light::Linear);
        const QString title = QString::fromLatin1(c.photo).section(u'.', 0, 0);
        // Needed for the row; the generated picture it writes is replaced by the faulty photograph
        // on the next line.
        ItemData item = AddPicture(title);
        ASSERT_TRUE(faulty.save(Path(title), "PNG"));
        if (c.shaken) {
            // The measures a first analysis stored; the dialog takes them.
            item.TebureLen = 9.0f;
            // Length and direction must repeat the 9 px and 30 degrees given to Shake, with radius
            // 0 because no defocus was added.
            item.TebureAngle = 30.0f;
            item.PinbokeRadius = 0.0f;
            ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_BLUR, item));
        }
        CDlgRetouch dlg;
        dlg.m_nItemNo = item.ItemNo;
        testsupport::WhenModal("CDlgRetouch", [&](QWidget* w) {
            if (c.shaken)
                Click(w, CDlgRetouch::IDC_AUTO_BLUR);
            // In the shaken case the click before this one has already put its result in the after
            // picture, and OK saves that.
            Click(w, IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), CDlgRetouch::RESULT_NEXT);
        const Means u = MeansOf(untouched), before = MeansOf(faulty), after = MeansOf(Read(Path(title)));
        // Being nearer than the faulty picture is enough here; the photograph need not be restored
        // exactly.
        EXPECT_LT(MeanError(after, u), MeanError(before, u));
        // One-sided, with 5 levels of slack: for an untouched red mean of 120, a saved mean of 115
        // passes and 114 fails.
        EXPECT_GE(after[0], u[0] - 5); // red, raised by the cast, is not pushed below the photograph's
        EXPECT_LE(after[2], u[2] + 5); // blue, lowered, is not pushed above it
        // Puts the channel means in the test report even when the test passes; the photo's name
        // keeps the three entries apart.
        RecordProperty(std::string(c.photo) + (c.shaken ? " shaken" : ""),
            std::to_string(u[0]) + " " + std::to_string(u[1]) + " " + std::to_string(u[2]) + " cast "
                + std::to_string(before[0]) + " " + std::to_string(before[1]) + " "
                + std::to_string(before[2]) + " saved " + std::to_string(after[0]) + " "
                + std::to_string(after[1]) + " " + std::to_string(after[2]));
    }
}

} // namespace
