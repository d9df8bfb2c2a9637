// The correction dialog on pictures of a generated album, driven through its
// buttons: the automatic correction it opens with and saves at once, two
// corrections with and without "修整確定", "修整無効", and a picture that cannot
// be decoded, which closes the dialog without anything offered for saving.
#include "correction/dialogs/beforeafterpair.h"
#include "correction/dialogs/dlgretouch.h"
#include "correction/dialogs/dlgretouchmanual.h"
#include "correction/engine/correctionengine.h"
#include "correction/panels/effectpanel.h"
#include "correction/panels/manualpanel.h"
#include "platform/imaging/leadex.h"
#include "support/currentalbumtest.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

using testsupport::ReadBytes;

class RetouchDialogTest : public CurrentAlbumTest
{
protected:
    ItemData AddPicture(const QString& title, int w = 160, int h = 120)
    {
        QImage img(w, h, QImage::Format_RGB888);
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
        EXPECT_TRUE(db().AddItem(item));
        return item;
    }
    QString Path(const QString& title) const { return m_albumDir + u'/' + title + QStringLiteral(".png"); }
    static QImage Read(const QString& path) { return QImage(path).convertToFormat(QImage::Format_RGB888); }
    static QImage Shown(const CLeadEx& c) { return c.ToImage().convertToFormat(QImage::Format_RGB888); }
    static QImage Apply(const QImage& source, const std::function<void(CLeadEx&)>& f)
    {
        CLeadEx c;
        EXPECT_EQ(c.SetImage24(source, 0, 0), 0);
        f(c);
        return Shown(c);
    }
    static void Click(QWidget* dialog, int id)
    {
        auto* b = dialog->findChild<QPushButton*>(QString::number(id));
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isEnabled()) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

TEST_F(RetouchDialogTest, OverwriteAtOnceSavesTheAutomaticCorrection)
{
    const ItemData item = AddPicture(QStringLiteral("cast"));
    const QImage original = Read(Path(QStringLiteral("cast")));
    CDlgRetouch dlg;
    dlg.m_nItemNo = item.ItemNo;
    bool autoGreyed = false;
    testsupport::WhenModal("CDlgRetouch", [&](QWidget* w) {
        autoGreyed = !w->findChild<QPushButton*>(QString::number(CDlgRetouch::IDC_AUTO))->isEnabled();
        Click(w, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), CDlgRetouch::RESULT_NEXT);
    EXPECT_TRUE(autoGreyed);
    EXPECT_EQ(Read(Path(QStringLiteral("cast"))), Apply(original, [](CLeadEx& c) { AutoCorrectLevels(&c); }));
    EXPECT_EQ(dlg.m_auWorkItemsB, std::vector<quint32>{quint32(item.ItemNo)});
    EXPECT_EQ(dlg.m_changes.changed, std::vector<qint32>{item.ItemNo});
}

TEST_F(RetouchDialogTest, CorrectionsStartFromTheBeforePictureUntilAcceptedAndDiscardReturnsToTheFile)
{
    const ItemData item = AddPicture(QStringLiteral("p"));
    const QImage original = Read(Path(QStringLiteral("p")));
    const QByteArray bytes = ReadBytes(Path(QStringLiteral("p")));
    const double width = original.width();
    auto manual
        = [width](CLeadEx& c) { ApplyManualAdjustments(&c, false, 300, 0, 0, 0, 0, 0, 0, 0, 1, width); };
    auto glow = [width](CLeadEx& c) { ApplyEffect(&c, 0, 5, width); };
    // The manual dialog with contrast at +300; the effect dialog as it opens.
    auto manualDialog = [](QWidget* w) {
        auto* d = static_cast<CDlgRetouchManual*>(w);
        d->Manual().Slider(CManualPanel::Contrast)->setValue(130);
        QTest::mouseClick(w->findChild<QPushButton*>(QString::number(IDOK)), Qt::LeftButton);
    };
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
        testsupport::WhenModal("CDlgRetouchManual", effectDialog);
        Click(w, CDlgRetouch::IDC_EFFECTS);
        stateAfterEffect = d->State();
        second = Shown(d->Pair().After());
        Click(w, CDlgRetouch::IDC_ACCEPT);
        // The manual values are remembered for the next opening on this picture.
        testsupport::WhenModal("CDlgRetouchManual", effectDialog);
        Click(w, CDlgRetouch::IDC_MANUAL);
        combined = Shown(d->Pair().After());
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

TEST_F(RetouchDialogTest, APictureThatDoesNotDecodeClosesTheDialogUntouched)
{
    const ItemData item = AddPicture(QStringLiteral("broken"));
    const QByteArray garbage("\x89PNG\r\n\x1a\n not a picture at all", 30);
    ASSERT_TRUE(testsupport::WriteBytes(Path(QStringLiteral("broken")), garbage));
    CDlgRetouch dlg;
    dlg.m_nItemNo = item.ItemNo;
    EXPECT_EQ(dlg.DoModal(), CDlgRetouch::RESULT_NEXT);
    EXPECT_TRUE(dlg.m_bLoadFailed);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("broken"))), garbage);
    // The same object serves the next picture of the run afresh.
    const ItemData good = AddPicture(QStringLiteral("good"));
    dlg.m_nItemNo = good.ItemNo;
    testsupport::WhenModal("CDlgRetouch", [](QWidget* w) { Click(w, IDCANCEL); });
    EXPECT_EQ(dlg.DoModal(), CDlgRetouch::RESULT_END);
    EXPECT_FALSE(dlg.m_bLoadFailed);
}

} // namespace
