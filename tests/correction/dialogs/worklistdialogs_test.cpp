// The navigator's special effects and manual correction dialogs over a work
// list of generated pictures, driven through their widgets: the saved file is
// the correction of a fresh full-size load, a picture that cannot be opened is
// passed over and told at the end, the effect carries over to the next
// picture, the sliders do not.
#include "correction/dialogs/beforeafterpair.h"
#include "correction/dialogs/dlgmanualcorrect.h"
#include "correction/dialogs/dlgspecialeffect.h"
#include "correction/engine/correctionengine.h"
#include "correction/panels/effectpanel.h"
#include "correction/panels/manualpanel.h"
#include "platform/imaging/leadex.h"
#include "support/currentalbumtest.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

using testsupport::ReadBytes;

// Runs the two work-list dialogs over pictures that exist as PNG files and database rows. A test
// fills m_auWorkItemsA with item numbers, registers a script with WhenModal and calls DoModal; the
// script moves the controls, and OK writes the current picture and goes on to the next. What the
// script sees is kept in flags that are checked once the dialog has closed. The files on disk are
// then compared with the engine's result for the original picture, which has to be read before the
// dialog overwrites it.
class WorkListDialogTest : public CurrentAlbumTest
{
protected:
    ItemData AddPicture(const QString& title, int w = 180, int h = 120, bool file = true)
    {
        // With file set to false only the row is made, which gives an item whose picture cannot be
        // opened.
        if (file) {
            QImage img(w, h, QImage::Format_RGB888);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    img.setPixelColor(
                        x, y, QColor(40 + (x * 150 / w), 60 + (y * 120 / h), 90 + ((x * y) % 40)));
            EXPECT_TRUE(img.save(Path(title), "PNG"));
        }
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("png");
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root.FolderNo;
        item.ItemDateTime = COleDateTime(QDateTime::currentDateTime());
        EXPECT_TRUE(db().AddItem(item));
        return item;
    }
    QString Path(const QString& title) const { return m_albumDir + u'/' + title + QStringLiteral(".png"); }
    // Reads the file from disk without going through the dialog, so the check covers what was
    // really saved.
    static QImage Read(const QString& path) { return QImage(path).convertToFormat(QImage::Format_RGB888); }
    static QImage Shown(const CLeadEx& c) { return c.ToImage().convertToFormat(QImage::Format_RGB888); }
    static QImage Apply(const QImage& source, const std::function<void(CLeadEx&)>& f)
    {
        // A fresh control for each call keeps earlier corrections out of the expected picture.
        CLeadEx c;
        EXPECT_EQ(c.SetImage24(source, 0, 0), 0);
        f(c);
        return Shown(c);
    }
    static void Click(QWidget* w, int id)
    {
        auto* b = w->findChild<QAbstractButton*>(QString::number(id));
        // A missing button ends only this helper; the calling script goes on.
        ASSERT_TRUE(b) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

TEST_F(WorkListDialogTest, EffectsSaveTheEffectOfAFreshLoadAndTellOfAPictureNotOpened)
{
    const ItemData a = AddPicture(QStringLiteral("a"), 640, 400);
    const ItemData gone = AddPicture(QStringLiteral("gone"), 0, 0, false);
    const ItemData c = AddPicture(QStringLiteral("c"));
    // Both reads must come before DoModal: a is overwritten there, and the bytes of c are needed
    // to show that it was left alone.
    const QImage aOriginal = Read(Path(QStringLiteral("a")));
    const QByteArray cBytes = ReadBytes(Path(QStringLiteral("c")));
    testsupport::MessageRecorder boxes;

    CDlgSpecialEffect dlg;
    // The picture without a file stands in the middle, so passing over it shows as a jump of the
    // index from 0 to 2.
    dlg.m_auWorkItemsA = {quint32(a.ItemNo), quint32(gone.ItemNo), quint32(c.ItemNo)};
    // All start as false, so the test also fails if the script never runs.
    bool openedOnGlow = false, sepiaGreys = false, nextKeeps = false;
    QImage preview;
    testsupport::WhenModal("CDlgSpecialEffect", [&](QWidget* w) {
        auto* d = static_cast<CDlgSpecialEffect*>(w);
        CEffectPanel& fx = d->Effects();
        openedOnGlow = d->CurrentEffect() == 0 && d->Strength() == 5 && fx.ShowsChosen(0)
            && fx.EffectLabel(0)->font().weight() >= QFont::Black
            && Shown(d->Pair().After()) == Apply(aOriginal, [](CLeadEx& l) {
                   ApplyEffect(&l, 0, {5, 640});
               });
        QTest::mouseClick(fx.EffectButton(9), Qt::LeftButton);
        sepiaGreys = !fx.StrengthSlider()->isEnabled() && !fx.DefaultButton()->isEnabled();
        // The switch away from sepia has to enable the slider again, as a disabled one would
        // ignore the keys below.
        QTest::mouseClick(fx.EffectButton(5), Qt::LeftButton); // flowers
        QSlider* slider = fx.StrengthSlider();
        slider->setFocus();
        // Three steps of one take the strength from 5 to 8, the value expected in the saved file
        // and on the next picture.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(slider, Qt::Key_Right);
        // Must be taken before OK, which replaces the pictures in the pane.
        preview = Shown(d->Pair().After());
        Click(w, IDOK); // a is written; "gone" is passed over; c is shown
        nextKeeps
            = d->CurrentIndex() == 2 && d->CurrentEffect() == 5 && d->Strength() == 8 && slider->value() == 8;
        // Skipping the last picture ends the list: DoModal returns IDOK and c is not written.
        Click(w, CWorkListCorrectionDialog::IDC_SKIP);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(openedOnGlow);
    EXPECT_TRUE(sepiaGreys);
    EXPECT_TRUE(nextKeeps);
    // The file written is the effect of a fresh full-size load, pixel for
    // pixel, as the pane showed it.
    const QImage expected = Apply(aOriginal, [](CLeadEx& l) { ApplyEffect(&l, 5, {8, 640}); });
    EXPECT_EQ(Read(Path(QStringLiteral("a"))), expected);
    EXPECT_EQ(preview, expected);
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("c"))), cBytes);
    // The second list holds just the items that were written, so neither the skipped picture nor
    // the one that could not be opened is in it.
    EXPECT_EQ(dlg.m_auWorkItemsB, std::vector<quint32>{quint32(a.ItemNo)});
    EXPECT_EQ(boxes.lastText(), QStringLiteral("”特殊効果”処理をできない画像がありました。"));
}

TEST_F(WorkListDialogTest, ManualSavesTheSlidersAndEveryPictureStartsUntouched)
{
    const ItemData a = AddPicture(QStringLiteral("a"));
    const ItemData b = AddPicture(QStringLiteral("b"));
    const QImage aOriginal = Read(Path(QStringLiteral("a")));
    const QByteArray bBytes = ReadBytes(Path(QStringLiteral("b")));
    testsupport::MessageRecorder boxes;

    CDlgManualCorrect dlg;
    dlg.m_auWorkItemsA = {quint32(a.ItemNo), quint32(b.ItemNo)};
    bool startsUntouched = false, resetShowsBefore = false, nextAtStart = false;
    testsupport::WhenModal("CDlgManualCorrect", [&](QWidget* w) {
        auto* d = static_cast<CDlgManualCorrect*>(w);
        CManualPanel& m = d->Manual();
        startsUntouched = Shown(d->Pair().After()) == Shown(d->Pair().Before());
        m.Slider(CManualPanel::Hue)->setValue(0);
        m.Slider(CManualPanel::Red)->setValue(510);
        // First records that the sliders did change the picture; otherwise the comparison after
        // the reset would prove nothing.
        resetShowsBefore = Shown(d->Pair().After()) != Shown(d->Pair().Before());
        Click(w, CManualPanel::IDC_RESET);
        // After the reset the pane, the slider position and the values must all be back, not just
        // one of them.
        resetShowsBefore = resetShowsBefore && Shown(d->Pair().After()) == Shown(d->Pair().Before())
            && m.Slider(CManualPanel::Hue)->value() == 180 && m.Values() == ManualValues();
        // Position 3 is noise 4, and position 130 is brightness 10 x 130 - 1000 = 300, the values
        // used for the expected file below.
        m.Slider(CManualPanel::Noise)->setValue(3);
        m.Slider(CManualPanel::Brightness)->setValue(130);
        Click(w, IDOK);
        nextAtStart = d->CurrentIndex() == 1 && m.Values() == ManualValues()
            && m.Slider(CManualPanel::Brightness)->value() == 100;
        // Cancelling on the second picture leaves b unwritten, but a, already saved by OK, keeps
        // its correction.
        Click(w, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(startsUntouched);
    EXPECT_TRUE(resetShowsBefore);
    EXPECT_TRUE(nextAtStart);
    EXPECT_EQ(Read(Path(QStringLiteral("a"))), Apply(aOriginal, [](CLeadEx& l) {
        ApplyManualAdjustments(&l, ManualValues{.brightness = 300, .noise = 4}, 180);
    }));
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("b"))), bBytes);
    // Both pictures could be opened, so there is nothing to tell at the end.
    EXPECT_EQ(boxes.count(), 0u);
}

} // namespace
