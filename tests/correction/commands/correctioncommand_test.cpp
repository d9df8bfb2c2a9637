// The correction command and the navigator in a main frame over a generated
// album: which items open a dialog, a run ended in its second dialog, the
// shown list brought up to date without reading the folder, the preview's
// hand-in, the enabling and the refusals; the navigator's edge cases.
#include "browser/datapane/folderfixture.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/thumbcell.h"
#include "correction/commands/autocorrectcommand.h"
#include "correction/commands/correctioncommand.h"
#include "correction/commands/correctioncommands.h"
#include "correction/dialogs/dlgblurcorrect.h"
#include "correction/dialogs/dlgnaviretouch.h"
#include "correction/dialogs/dlgretouch.h"
#include "correction/dialogs/dlgspecialeffect.h"
#include "correction/originals/firstversionrestore.h"
#include "platform/ui/dialogbase.h"
#include "shell/commands/commandregistry.h"
#include "shell/controls/imagebutton.h"
#include "shell/mainframe/commandids.h"
#include "store/exif/exifxml.h"
#include "store/sidefiles/sidefiles.h"
#include "support/exif_fixture.h"

#include <QFontMetrics>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <algorithm>
#include <cmath>

namespace {

using testsupport::ReadBytes;

// The shake and defocus correction's stand-in: the inverted picture.
int InvertingCorrect(CLead& source, CLead& target, IProgress*, double, double, double, double, bool)
{
    QImage img = source.ToImage();
    img.invertPixels();
    return target.SetImage(img);
}

// Runs body in the shake and defocus dialog once its opening recompute is done.
void WhenBlurIdle(std::function<void(CDlgBlurCorrect&)> body)
{
    // A dialog that is still busy is left alone and the hook is set again, so the check repeats
    // until IsBusy() is false. The lambda holds its own copy of body because it runs after this
    // function has returned.
    testsupport::WhenModal("CDlgBlurCorrect", [body](QWidget* w) {
        auto* dlg = qobject_cast<CDlgBlurCorrect*>(w);
        if (!dlg || dlg->IsBusy()) {
            WhenBlurIdle(body);
            return;
        }
        // Runs the event loop for a moment, so that events still queued behind the recompute are
        // handled before body drives the dialog.
        QTest::qWait(20);
        // The body may close the dialog, and a QPointer turns null if the object is destroyed. A
        // dialog still on screen afterwards is cancelled, or the modal loop that opened it would
        // not return and the test would hang.
        const QPointer<CDlgBlurCorrect> guard(dlg);
        body(*dlg);
        if (guard && guard->isVisible())
            guard->EndDialog(IDCANCEL);
    });
}

// The folder fixture with the correction commands registered on its frame. The tests arm a hook
// for a modal dialog before the call that opens it, since that call blocks until the dialog ends,
// and then judge the run by the files' bytes, the item list's signals and the recorded message
// boxes.
class CorrectionCommandTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        // The base sets up first, because the registration dereferences the frame and the view.
        FolderDisplayTest::SetUp();
        RegisterCorrectionCommands(*m_frame, *m_view);
    }
    // A picture with a colour cast, imported.
    ItemData AddPicture(const QString& name)
    {
        // Red stands 80 levels above blue over the whole picture, which gives an automatic colour
        // correction something to change, so that a saved file differs from the imported one.
        return Import(Picture(name + QStringLiteral(".jpg"), 160, 120, QColor(150, 110, 70)));
    }
    // The item turned into an encrypted picture, as encryption leaves its row.
    void MarkEncrypted(ItemData& item)
    {
        // The type and the lowest flag bit are written together, and the mask names both columns.
        // Only the row changes: the file keeps its plain bytes, so a test can compare them to see
        // that a run passed it over. The caller's item is updated too.
        item.ItemType = IT_ENCRYPTED_PICTURE;
        item.ExtFlag |= 1;
        ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_TYPE | CdbDatabase::UPD_EXTFLAG, item));
    }
    QString FileOf(const ItemData& item) const { return m_albumDir + u'/' + item.Title + u'.' + item.Ext; }
    static void Click(QWidget* w, int id)
    {
        // The dialogs' buttons are found by object name, which is the control id in decimal. A
        // missing button fails the test but returns from this helper alone, with nothing clicked.
        auto* b = w->findChild<QAbstractButton*>(QString::number(id));
        ASSERT_TRUE(b) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void SelectEverything()
    {
        thumbs().Input().SelectAll();
        Settle();
    }
};

// Four pictures are selected, one of them marked encrypted. OK in the first dialog saves a, Cancel
// in the second leaves b as it was, and c must not be reached. The list has to take in the change
// through dataChanged, without a reset.
TEST_F(CorrectionCommandTest, PicturesOpenTheDialogCancelInTheSecondEndsTheRunAndTheListFollowsOnce)
{
    const ItemData a = AddPicture(QStringLiteral("a"));
    ItemData locked = AddPicture(QStringLiteral("locked"));
    const ItemData b = AddPicture(QStringLiteral("b"));
    const ItemData c = AddPicture(QStringLiteral("c"));
    MarkEncrypted(locked);
    Show(m_root);
    SelectEverything();
    const QByteArray lockedBytes = ReadBytes(FileOf(locked));
    const QByteArray bBytes = ReadBytes(FileOf(b));
    const QByteArray cBytes = ReadBytes(FileOf(c));
    const QByteArray aBytes = ReadBytes(FileOf(a));
    // The spies are made after the folder is shown and selected, so the resets of that first load
    // are not counted and a count above zero comes from the run itself.
    QSignalSpy resets(&g_ItemArray, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&g_ItemArray, &QAbstractItemModel::dataChanged);

    std::vector<qint32> opened;
    // The hook for the second dialog is set inside the first, before OK is clicked, because the
    // run goes on to the next picture as a result of that click. Both hooks write to locals by
    // reference, which is sound as Trigger returns after the dialogs are done.
    testsupport::WhenModal("CDlgRetouch", [&](QWidget* w) {
        opened.push_back(static_cast<CDlgRetouch*>(w)->m_nItemNo);
        testsupport::WhenModal("CDlgRetouch", [&](QWidget* w2) {
            opened.push_back(static_cast<CDlgRetouch*>(w2)->m_nItemNo);
            Click(w2, IDCANCEL);
        });
        Click(w, IDOK);
    });
    EXPECT_TRUE(Commands().Trigger(cmd::Correction));
    Settle();
    // The encrypted picture is passed over; the third never opens.
    EXPECT_EQ(opened, (std::vector<qint32>{a.ItemNo, b.ItemNo}));
    // The saved picture differs from its imported bytes and its first version has been kept aside.
    // The other three files must be the same byte for byte.
    EXPECT_NE(ReadBytes(FileOf(a)), aBytes);
    EXPECT_TRUE(HasFirstVersion(a.ItemNo));
    EXPECT_EQ(ReadBytes(FileOf(b)), bBytes);
    EXPECT_EQ(ReadBytes(FileOf(c)), cBytes);
    EXPECT_EQ(ReadBytes(FileOf(locked)), lockedBytes);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(g_ItemArray.GetSize(), 4);
    EXPECT_EQ(m_boxes.count(), 0u);
    // The frame's list of work items must be empty again once the run has ended, also when it was
    // ended by Cancel, or the next run would start from leftovers.
    EXPECT_TRUE(m_frame->m_auWorkItemsB.empty());
}

// One picture of two cannot be decoded: the run must open a dialog for the other alone and report
// the bad one in a message box. The second half then enters the same command from the preview.
TEST_F(CorrectionCommandTest, AnUndecodableFileIsToldAfterTheRunAndThePreviewHandsInItsItem)
{
    const ItemData broken = AddPicture(QStringLiteral("broken"));
    const ItemData fine = AddPicture(QStringLiteral("fine"));
    // The bytes a JPEG starts with, followed by plain text, so the file has a picture's beginning
    // but nothing to decode. It replaces the file after the import, which leaves the row that of
    // an ordinary picture.
    const QByteArray garbage("\xff\xd8\xff not a picture");
    ASSERT_TRUE(testsupport::WriteBytes(FileOf(broken), garbage));
    Show(m_root);
    SelectEverything();
    std::vector<qint32> opened;
    // One hook is enough, as a single dialog is expected. Skip leaves the picture unsaved, and the
    // file of the other item is checked below to be still the garbage written above.
    testsupport::WhenModal("CDlgRetouch", [&](QWidget* w) {
        opened.push_back(static_cast<CDlgRetouch*>(w)->m_nItemNo);
        Click(w, CDlgRetouch::IDC_SKIP);
    });
    EXPECT_TRUE(Commands().Trigger(cmd::Correction));
    Settle();
    EXPECT_EQ(opened, std::vector<qint32>{fine.ItemNo});
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("修整をすることができないファイルがありました。"));
    EXPECT_EQ(ReadBytes(FileOf(broken)), garbage);

    // The preview's correction takes the previewed item, with a selection of
    // another item and with none.
    for (const bool withSelection : {true, false}) {
        // Emptied for each round, because the wait below ends as soon as an item number arrives;
        // one left from the round before would end it at once.
        opened.clear();
        if (withSelection)
            thumbs().Input().SelectOnly(IndexOf(broken.ItemNo));
        else
            thumbs().Input().SelectNone();
        Settle();
        testsupport::WhenModal("CDlgRetouch", [&](QWidget* w) {
            opened.push_back(static_cast<CDlgRetouch*>(w)->m_nItemNo);
            Click(w, IDCANCEL);
        });
        // The dialog need not have opened by the time this call returns, so the loop lets events
        // run up to 20 times until the hook has recorded an item. In the first round the broken
        // item is selected, so getting the fine one shows that the selection was not used.
        m_view->RunPreviewCommand(32998, IndexOf(fine.ItemNo));
        for (int i = 0; i < 20 && opened.empty(); ++i)
            Settle();
        EXPECT_EQ(opened, std::vector<qint32>{fine.ItemNo}) << withSelection;
    }
}

// First the enabling rule as a plain function over a table, then the same refusals through the
// registry and the message boxes.
TEST_F(CorrectionCommandTest, EnablingAndRefusals)
{
    DesktopEntry writable, readOnly;
    readOnly.ReadOnly = true;
    struct Case {
        const char* what;
        int kind;
        const DesktopEntry* entry;
        bool selected;
        bool handedIn;
        bool enabled;
    };
    // Rows differ in few inputs so that each shows one rule. In a local folder with nothing
    // selected, handing an item in turns the answer from false to true. A removable album without
    // an entry is refused, and a read-only entry refuses even with an item both selected and
    // handed in.
    const Case cases[] = {
        {"no node", NK_NONE, nullptr, true, false, false},
        {"group root", NK_LOCAL_ROOT, nullptr, true, true, false},
        {"local album", NK_LOCAL_ALBUM, nullptr, true, false, true},
        {"nothing selected", NK_LOCAL_FOLDER, nullptr, false, false, false},
        {"handed in", NK_LOCAL_FOLDER, nullptr, false, true, true},
        {"removable unregistered", NK_REMOVABLE_ALBUM, nullptr, true, false, false},
        {"removable read-only", NK_REMOVABLE_FOLDER, &readOnly, true, true, false},
        {"removable writable", NK_REMOVABLE_ALBUM, &writable, true, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CorrectionCommandEnabled(c.kind, c.entry, c.selected, c.handedIn), c.enabled) << c.what;

    // Through the registry: only an encrypted picture, then nothing, selected.
    ItemData locked = AddPicture(QStringLiteral("locked"));
    // The encrypted picture is the album's sole item, so selecting everything still gives the
    // command nothing to work on.
    MarkEncrypted(locked);
    Show(m_root);
    SelectEverything();
    Commands().Refresh();
    EXPECT_FALSE(Commands().Evaluate(cmd::Correction).IsEnabled());
    // Called directly, since the command is disabled at this point; the handler has to refuse by
    // itself with its own message. The navigator's command, in contrast, is expected to trigger
    // and to answer with a box.
    OnCorrection(*m_frame, *m_view);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("修整をするファイル対象がありません。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("修整"));
    EXPECT_TRUE(Commands().Trigger(cmd::NaviRetouch));
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral(
            "修整可能なサムネイルが選択されていません。修整するアイテムのサムネイルを選択してください。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("修整ナビ"));
}

// Each block opens a navigator of its own over the same selection of two pictures and an encrypted
// one. The order matters: the blocks that must leave the files alone come before the automatic
// run, which changes them.
TEST_F(CorrectionCommandTest, TheNavigatorsCommandsOverTwoPicturesAndAnEncryptedOne)
{
    const ItemData a = AddPicture(QStringLiteral("a"));
    const ItemData b = AddPicture(QStringLiteral("b"));
    ItemData locked = AddPicture(QStringLiteral("locked"));
    MarkEncrypted(locked);
    Show(m_root);
    SelectEverything();
    const QByteArray aBytes = ReadBytes(FileOf(a));

    // おまかせ refuses several items and closes the navigator.
    {
        CDlgNaviRetouch navi(*m_view);
        // Set before DoModal, which does not return until the dialog is closed. The refusal ends
        // the navigator with IDCANCEL, while the blocks below expect IDOK even when the dialog
        // opened from it was cancelled.
        testsupport::WhenModal("CDlgNaviRetouch", [](QWidget* w) { Click(w, CDlgNaviRetouch::IDC_OMAKASE); });
        EXPECT_EQ(navi.DoModal(), IDCANCEL);
        EXPECT_EQ(m_boxes.lastText(),
            QStringLiteral("複数のアイテムが選択されています。\n修整できる画像は１つまでです。"));
        EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("おまかせで修整する"));
    }
    // The effects work on the two pictures only.
    {
        CDlgNaviRetouch navi(*m_view);
        std::vector<quint32> work;
        testsupport::WhenModal("CDlgNaviRetouch", [&](QWidget* w) {
            testsupport::WhenModal("CDlgSpecialEffect", [&](QWidget* fx) {
                // The list is copied while the effects dialog exists, to be compared after it has
                // gone. It must hold a and b in list order, without the encrypted item.
                work = static_cast<CDlgSpecialEffect*>(fx)->m_auWorkItemsA;
                Click(fx, IDCANCEL);
            });
            Click(w, CDlgNaviRetouch::IDC_EFFECTS);
        });
        EXPECT_EQ(navi.DoModal(), IDOK);
        EXPECT_EQ(work, (std::vector<quint32>{quint32(a.ItemNo), quint32(b.ItemNo)}));
        EXPECT_TRUE(m_frame->m_auWorkItemsA.empty());
        // The pane must be left with its updates switched on, otherwise it would stay unpainted
        // after the run.
        EXPECT_TRUE(pane().updatesEnabled());
    }
    // Cancelled choice dialogs close the navigator and correct nothing.
    for (const int button : {int(CDlgNaviRetouch::IDC_MANUAL), int(CDlgNaviRetouch::IDC_AUTO)}) {
        CDlgNaviRetouch navi(*m_view);
        bool choiceShown = false;
        testsupport::WhenModal("CDlgNaviRetouch", [&](QWidget* w) {
            testsupport::WhenModal("CDlgNaviRetouchChoice", [&](QWidget* choice) {
                // The first choice has to be preset. The automatic run further down relies on
                // this, as it accepts the choice dialog without touching a radio button.
                choiceShown = static_cast<CDlgNaviRetouchChoice*>(choice)->Radio(0)->isChecked();
                // Its caption fits a title bar whole: set in bold a size
                // larger, with room for the bar's icon and three buttons,
                // each at least a line and a half high and wide.
                QFont bold = choice->font();
                bold.setBold(true);
                bold.setPointSizeF(bold.pointSizeF() * 1.25);
                const QFontMetrics title(bold);
                EXPECT_TRUE(choice->windowTitle().startsWith(QStringLiteral("修整ナビ-")));
                // The icon and three buttons are four squares of one and a half line heights,
                // which makes the six heights added to the caption's own width.
                EXPECT_GE(
                    choice->width(), title.horizontalAdvance(choice->windowTitle()) + 6 * title.height())
                    << qPrintable(choice->windowTitle());
                Click(choice, IDCANCEL);
            });
            Click(w, button);
        });
        // The loop runs once for the manual and once for the automatic button. choiceShown proves
        // that the dialog did appear, since a hook that was not called would leave no other trace.
        EXPECT_EQ(navi.DoModal(), IDOK) << button;
        EXPECT_TRUE(choiceShown) << button;
        EXPECT_TRUE(m_frame->m_auWorkItemsA.empty());
        EXPECT_EQ(ReadBytes(FileOf(a)), aBytes);
    }
    // The automatic colour run from its choice dialog corrects both pictures.
    {
        CDlgNaviRetouch navi(*m_view);
        testsupport::WhenModal("CDlgNaviRetouch", [&](QWidget* w) {
            testsupport::WhenModal("CDlgNaviRetouchChoice", [](QWidget* choice) { Click(choice, IDOK); });
            Click(w, CDlgNaviRetouch::IDC_AUTO);
        });
        // Counts from here on, so the list's resets before this run do not matter. The batch must
        // change both pictures, keep their first versions, pass over the encrypted one and leave
        // the list loaded as it is.
        QSignalSpy resets(&g_ItemArray, &QAbstractItemModel::modelReset);
        EXPECT_EQ(navi.DoModal(), IDOK);
        EXPECT_NE(ReadBytes(FileOf(a)), aBytes);
        EXPECT_TRUE(HasFirstVersion(b.ItemNo));
        EXPECT_FALSE(HasFirstVersion(locked.ItemNo));
        EXPECT_EQ(resets.count(), 0);
        EXPECT_TRUE(pane().updatesEnabled());
    }
}

TEST_F(CorrectionCommandTest, TheNavigatorsShakeAndDefocusChoiceCorrectsThePicturesInItsDialog)
{
    // The correction is a static function pointer shared by every dialog of the process, so the
    // real one is remembered to be put back.
    const auto realCorrect = CDeshakCorrectBase::s_correctBlur;
    CDeshakCorrectBase::s_correctBlur = InvertingCorrect;
    // A unique_ptr used for its deleter, which restores the pointer on every way out, including an
    // ASSERT that returns early. The deleter runs only for a non-null pointer, and `this` serves
    // as one; the object is not deleted.
    const std::unique_ptr<void, std::function<void(void*)>> restore(
        this, [=](void*) { CDeshakCorrectBase::s_correctBlur = realCorrect; });
    ItemData a = AddPicture(QStringLiteral("a"));
    ItemData b = AddPicture(QStringLiteral("b"));
    // The measures are stored before the folder is shown, so the run meets rows that already have
    // them. After the save the row's length must have gone from 4 to -1.
    for (ItemData* item : {&a, &b}) {
        item->TebureLen = 4;
        item->TebureAngle = 30;
        item->PinbokeRadius = 1;
        ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_BLUR, *item));
    }
    Show(m_root);
    SelectEverything();
    const QByteArray aBytes = ReadBytes(FileOf(a));
    const QByteArray bBytes = ReadBytes(FileOf(b));
    QSignalSpy resets(&g_ItemArray, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&g_ItemArray, &QAbstractItemModel::dataChanged);

    CDlgNaviRetouch navi(*m_view);
    std::vector<quint32> work;
    bool radioEnabled = false;
    testsupport::WhenModal("CDlgNaviRetouch", [&](QWidget* w) {
        testsupport::WhenModal("CDlgNaviRetouchChoice", [&](QWidget* choice) {
            // The state is read before the choice is made and checked after the run, since the
            // choice dialog no longer exists by then.
            QRadioButton* shake = static_cast<CDlgNaviRetouchChoice*>(choice)->Radio(1);
            radioEnabled = shake->isEnabled();
            shake->setChecked(true);
            Click(choice, IDOK);
        });
        // The first picture saved over its item, the second passed over.
        WhenBlurIdle([&](CDlgBlurCorrect& blur) {
            // The waits between the steps let the event loop handle what a slider change or a save
            // has queued before the next button is pressed. The Skip acts on the second picture,
            // as OK has moved the same dialog on to it.
            work = blur.m_auWorkItemsA;
            blur.Slider(3)->setValue(5);
            QTest::qWait(20);
            blur.GetDlgItem<QPushButton>(IDOK)->click();
            QTest::qWait(20);
            blur.GetDlgItem<QPushButton>(CDlgBlurCorrect::IDC_SKIP)->click();
        });
        Click(w, CDlgNaviRetouch::IDC_MANUAL);
    });
    EXPECT_EQ(navi.DoModal(), IDOK);
    EXPECT_TRUE(radioEnabled);
    EXPECT_EQ(work, (std::vector<quint32>{quint32(a.ItemNo), quint32(b.ItemNo)}));
    EXPECT_NE(ReadBytes(FileOf(a)), aBytes);
    EXPECT_TRUE(HasFirstVersion(a.ItemNo));
    EXPECT_EQ(ReadBytes(FileOf(b)), bBytes);
    // Read afresh from the database by its number, because the local item still holds the measures
    // from before the run.
    ItemData row;
    row.ItemNo = a.ItemNo;
    ASSERT_TRUE(db().GetItem(row));
    EXPECT_EQ(row.TebureLen, -1.0f);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    EXPECT_TRUE(m_frame->m_auWorkItemsA.empty());
    EXPECT_TRUE(m_frame->m_auWorkItemsB.empty());
    EXPECT_TRUE(pane().updatesEnabled());
}

// In the calendar view a run brings the shown day up to date: its pictures are
// repainted corrected, no item of another day joins them, nothing is reloaded.
TEST_F(CorrectionCommandTest, ARunInTheCalendarViewKeepsToTheSelectedDay)
{
    ItemData a = AddPicture(QStringLiteral("a"));
    ItemData b = AddPicture(QStringLiteral("b"));
    ItemData other = AddPicture(QStringLiteral("other"));
    // The items are told apart by address: a and b go to 17 May 2009, the other to the 18th, so
    // that the filter for the 17th leaves two of the three.
    for (ItemData* item : {&a, &b, &other}) {
        item->ItemDateTime
            = item == &other ? COleDateTime(2009, 5, 18, 10, 0, 0) : COleDateTime(2009, 5, 17, 9, 0, 0);
        ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_DATE, *item));
    }
    m_frame->Settings().m_bCalendarView = 1;
    m_view->SetCalendarSelectedDay(QDate(2009, 5, 17));
    FolderData node = m_root;
    // The low byte of the album's kind is kept and everything above it dropped before the day's
    // bit is set.
    node.Kind = (m_root.Kind & 0xFF) | 0x1000; // the calendar's day of the album
    // The filter is taken after the view has been given its day, and must stay alive through the
    // call below, which receives its address.
    const ItemFilterData filter = pane().CalendarDayFilter();
    pane().RedisplayItems(node, 1, 0, false, -1, &filter);
    Settle();
    ASSERT_EQ(g_ItemArray.GetSize(), 2);
    SelectEverything();
    const QByteArray aBytes = ReadBytes(FileOf(a));
    const QByteArray otherBytes = ReadBytes(FileOf(other));
    QSignalSpy resets(&g_ItemArray, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&g_ItemArray, &QAbstractItemModel::dataChanged);

    // The correction command over the day's two pictures, the first saved.
    testsupport::WhenModal("CDlgRetouch", [&](QWidget* w) {
        EXPECT_FALSE(w->findChild<QPushButton*>(QString::number(CDlgRetouch::IDC_SAVE_AS))->isEnabled())
            << "no new item in the calendar view";
        testsupport::WhenModal("CDlgRetouch", [&](QWidget* w2) { Click(w2, CDlgRetouch::IDC_SKIP); });
        Click(w, IDOK);
    });
    EXPECT_TRUE(Commands().Trigger(cmd::Correction));
    Settle();
    EXPECT_NE(ReadBytes(FileOf(a)), aBytes);
    // The navigator's automatic run over both.
    {
        CDlgNaviRetouch navi(*m_view);
        testsupport::WhenModal("CDlgNaviRetouch", [&](QWidget* w) {
            testsupport::WhenModal("CDlgNaviRetouchChoice", [](QWidget* choice) { Click(choice, IDOK); });
            Click(w, CDlgNaviRetouch::IDC_AUTO);
        });
        EXPECT_EQ(navi.DoModal(), IDOK);
    }
    // The command's run skipped b, so a first version of it can come only from the navigator's
    // batch. That batch works on the selection made before the first run, which has to survive it.
    EXPECT_TRUE(HasFirstVersion(b.ItemNo));
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    EXPECT_EQ(resets.count(), 0);
    // At least one change notice for each of the two runs, against no reset at all.
    EXPECT_GE(changed.count(), 2);
    ASSERT_EQ(g_ItemArray.GetSize(), 2);
    EXPECT_GE(IndexOf(a.ItemNo), 0);
    EXPECT_GE(IndexOf(b.ItemNo), 0);
    EXPECT_LT(IndexOf(other.ItemNo), 0);
    EXPECT_EQ(ReadBytes(FileOf(other)), otherBytes);
    m_frame->Settings().m_bCalendarView = 0;
}

// The automatic run writes a camera JPEG over itself with its EXIF data, and
// the EXIF side file tells the written file's size.
TEST_F(CorrectionCommandTest, TheAutomaticRunKeepsAJpegsExifAndItsSideFileFollows)
{
    // Two made-up tags are written into the source picture, to be looked for again in the file
    // that the run writes.
    exiftest::ExifFields fields;
    fields.extra.push_back({"Exif.Image.Make", "Tavrenco"});
    fields.extra.push_back({"Exif.Image.Model", "TX-9"});
    const QString source = m_sources + QStringLiteral("/camera.jpg");
    ASSERT_TRUE(exiftest::MakeJpeg(source, 200, 150, fields));
    const ItemData item = Import(source);
    ASSERT_GT(item.ItemNo, 0);
    const QString side = ExifSideFilePath(m_dbPath, item.ItemNo);
    ASSERT_TRUE(QFileInfo::exists(side)) << "the import wrote the EXIF side file";
    const QByteArray before = ReadBytes(FileOf(item));
    Show(m_root);
    SelectEverything();

    CDlgNaviRetouch navi(*m_view);
    // Called directly with a navigator that is not shown and serves as the parent, so no dialog
    // hooks are needed here.
    RunAutoCorrection(&navi, *m_view, AutoCorrectMode::Colour);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    const QString file = FileOf(item);
    ASSERT_NE(ReadBytes(file), before);
    CLeadEx reader;
    EXPECT_EQ(reader.ReadComment(file, 0, 5).toString(), QStringLiteral("Tavrenco"));
    EXPECT_EQ(reader.ReadComment(file, 0, 6).toString(), QStringLiteral("TX-9"));
    ExifXmlDocument doc;
    ASSERT_EQ(doc.ReadExifXML(side), 0);
    QString size, width, height;
    doc.GetStrExifData(kExifTagFileSize, &size);
    doc.GetStrExifData(kExifTagWidth, &width);
    doc.GetStrExifData(kExifTagHeight, &height);
    // Compared with the file on disk after the run: the picture has been encoded anew, so the size
    // recorded at import would no longer fit. The sides stay 200 by 150, and the original kept
    // aside must equal the imported bytes exactly.
    EXPECT_EQ(size.toLongLong(), QFileInfo(file).size());
    EXPECT_EQ(width.toDouble(), 200.0);
    EXPECT_EQ(height.toDouble(), 150.0);
    QString kept;
    ASSERT_TRUE(FindOriginalFileIn(m_dbPath, item.ItemNo, &kept));
    EXPECT_EQ(ReadBytes(kept), before);
}

// The mean colour of a picture, as a user would judge a cast.
QColor MeanColour(const QImage& image, const QRect& area)
{
    // Brought to one format first, so that files and screen shots are averaged in the same way.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    double sum[3] = {0, 0, 0};
    double n = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=. An empty area
    // counts no pixel and gives an invalid colour instead of a division by zero.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            sum[0] += qRed(c);
            sum[1] += qGreen(c);
            sum[2] += qBlue(c);
            ++n;
        }
    return n > 0 ? QColor(int(sum[0] / n + 0.5), int(sum[1] / n + 0.5), int(sum[2] / n + 0.5)) : QColor();
}

// The largest difference of any one channel: (178, 125, 80) against (170, 128, 80) is 8. An
// invalid colour reads as 0 in each channel, so a cell that could not be measured comes out far
// from any bright picture.
int ColourDistance(const QColor& a, const QColor& b)
{
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Adds colour measurements to the command fixture: the saved file's mean colour tells whether a
// correction worked, and the colour at the cell's centre tells whether the thumbnail on screen has
// followed the file.
class CorrectionResultTest : public CorrectionCommandTest
{
protected:
    // A scene with an orange cast: a gradient with a soft pattern, mean
    // colour about 178, 125, 80.
    ItemData AddCastPicture(const QString& name)
    {
        QImage img(160, 120, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // A brightness rising from 25 to about 199 across the diagonal, with waves of up
                // to 30 either way, held within 0 to 255.
                const double b = std::clamp(25.0 + 205.0 * (0.55 * x / 159 + 0.3 * y / 119)
                        + 30.0 * std::sin(x / 9.0) * std::cos(y / 7.0),
                    0.0, 255.0);
                // Red exceeds blue by about 87 + 0.04 b at every brightness; b = 100 gives about
                // 157, 107 and 66. The cast therefore stays above the 80 levels that the test
                // requires before it starts.
                img.setPixel(x, y,
                    qRgb(std::clamp(int(0.62 * b + 95), 0, 255), std::clamp(int(0.72 * b + 35), 0, 255),
                        std::clamp(int(0.58 * b + 8), 0, 255)));
            }
        const QString path = m_sources + u'/' + name + QStringLiteral(".jpg");
        EXPECT_TRUE(img.save(path, "JPEG", 95));
        return Import(path);
    }
    // The mean colour of the whole file, and of the square about its centre
    // that a thumbnail's centre square of 10 pixels shows.
    QColor FileColour(const ItemData& item)
    {
        // Loaded from disk at every call, so the colour is that of the file as last saved.
        const QImage img(FileOf(item));
        return MeanColour(img, img.rect());
    }
    QColor FileCentreColour(const ItemData& item)
    {
        const QImage img(FileOf(item));
        // For a picture of 160 by 120 the square covers columns 73 to 86 and rows 53 to 66.
        return MeanColour(img, QRect(img.width() / 2 - 7, img.height() / 2 - 7, 14, 14));
    }
    // What the item's thumbnail cell shows at its centre, as painted now.
    QColor CellColour(const ItemData& item)
    {
        Settle();
        const CThumbCell* cell = thumbs().Cell(IndexOf(item.ItemNo));
        if (!cell)
            return QColor();
        (void)thumbs().viewport()->grab();
        // The first grab is thrown away: it makes the view paint its cells, and the events that
        // follow are run here before the shot that is measured. The square is cut to the shot's
        // bounds, so no pixel outside it is read.
        Settle();
        const QImage shot = thumbs().viewport()->grab().toImage();
        const QPoint c = cell->GetPictureRect().center();
        return MeanColour(shot, QRect(c.x() - 5, c.y() - 5, 10, 10).intersected(shot.rect()));
    }
};

// One picture goes through a save, a restore and a batch in turn. After each step the file is
// measured first, then the cell is compared with it, so a thumbnail that stayed behind is noticed.
TEST_F(CorrectionResultTest, TheCommandCorrectsACastAndTheCellFollowsEverySaveRestoreAndBatch)
{
    const ItemData item = AddCastPicture(QStringLiteral("orange"));
    Show(m_root);
    thumbs().Input().SelectOnly(IndexOf(item.ItemNo));
    Settle();
    const QColor original = FileColour(item);
    const QColor originalCentre = FileCentreColour(item);
    ASSERT_LE(ColourDistance(CellColour(item), originalCentre), 10);
    // The cast is the spread between the strongest and the weakest channel of the mean colour;
    // grey would give 0.
    const int castBefore = std::max({original.red(), original.green(), original.blue()})
        - std::min({original.red(), original.green(), original.blue()});
    ASSERT_GT(castBefore, 80);

    // 修整 with its automatic correction, saved over the picture: the cast
    // shrinks and the cell shows the saved picture.
    testsupport::WhenModal("CDlgRetouch", [](QWidget* w) { Click(w, IDOK); });
    EXPECT_TRUE(Commands().Trigger(cmd::Correction));
    Settle();
    const QColor corrected = FileColour(item);
    const int castAfter = std::max({corrected.red(), corrected.green(), corrected.blue()})
        - std::min({corrected.red(), corrected.green(), corrected.blue()});
    // The cast must shrink by at least a fifth: from 90 levels to 72 or less.
    EXPECT_LE(castAfter, castBefore * 4 / 5) << qPrintable(corrected.name());
    const QColor correctedCentre = FileCentreColour(item);
    // Farther than the cell's tolerance, so the cell shows which one it has.
    ASSERT_GT(ColourDistance(correctedCentre, originalCentre), 12);
    EXPECT_LE(ColourDistance(CellColour(item), correctedCentre), 10) << qPrintable(CellColour(item).name());

    // オリジナルに戻す: the cell shows the first version again.
    testsupport::WhenModal("CDlgRevertOriginal", [](QWidget* w) { Click(w, IDOK); });
    EXPECT_TRUE(Commands().Trigger(cmd::RestoreOriginals));
    Settle();
    // The restored file is held to a closer tolerance than the cell, which is measured from a
    // scaled and painted thumbnail.
    EXPECT_LE(ColourDistance(FileColour(item), original), 3);
    EXPECT_LE(ColourDistance(CellColour(item), originalCentre), 10) << qPrintable(CellColour(item).name());

    // The navigator's automatic batch over the selection.
    {
        // The batch starts from the restored picture and the selection made at the start, so the
        // file's colour is measured anew instead of being compared with the result of the dialog.
        CDlgNaviRetouch navi(*m_view);
        testsupport::WhenModal("CDlgNaviRetouch", [&](QWidget* w) {
            testsupport::WhenModal("CDlgNaviRetouchChoice", [](QWidget* choice) { Click(choice, IDOK); });
            Click(w, CDlgNaviRetouch::IDC_AUTO);
        });
        EXPECT_EQ(navi.DoModal(), IDOK);
    }
    Settle();
    EXPECT_GT(ColourDistance(FileCentreColour(item), originalCentre), 12);
    EXPECT_LE(ColourDistance(CellColour(item), FileCentreColour(item)), 10)
        << qPrintable(CellColour(item).name());
}

// Saving under a new name adds an item to the list in the middle of a run. The run must keep to
// the three pictures selected at its start and not offer the copy as a fourth.
TEST_F(CorrectionResultTest, AfterASaveAsTheRunGoesOnWithTheNextSelectedPicture)
{
    const ItemData a = AddPicture(QStringLiteral("a"));
    const ItemData b = AddPicture(QStringLiteral("b"));
    const ItemData c = AddPicture(QStringLiteral("c"));
    Show(m_root);
    SelectEverything();
    const QByteArray aBytes = ReadBytes(FileOf(a));

    // Three dialogs are answered; the third ends the run, so that no hook
    // outlives the test whatever the run offers.
    std::vector<qint32> opened;
    // The function refers to itself by reference to set the next hook, so it has to be a named
    // std::function that lives until the run is over.
    std::function<void(QWidget*)> step = [&](QWidget* w) {
        const qint32 no = static_cast<CDlgRetouch*>(w)->m_nItemNo;
        // The current dialog is counted before the test below, so the first and second dialogs set
        // another hook and the third does not.
        opened.push_back(no);
        if (opened.size() < 3)
            testsupport::WhenModal("CDlgRetouch", step);
        // The hook for the name dialog comes before the click that opens it. For the other
        // pictures the second dialog is skipped and the third cancelled.
        if (no == a.ItemNo) {
            // 名前を付けて保存 under the proposed name.
            testsupport::WhenModal("CDlgSaveAs", [](QWidget* s) { static_cast<CDialogBase*>(s)->OnOK(); });
            Click(w, CDlgRetouch::IDC_SAVE_AS);
        } else {
            Click(w, opened.size() < 3 ? int(CDlgRetouch::IDC_SKIP) : int(IDCANCEL));
        }
    };
    testsupport::WhenModal("CDlgRetouch", step);
    EXPECT_TRUE(Commands().Trigger(cmd::Correction));
    Settle();
    // Each selected picture once, in order; the copy is not offered.
    EXPECT_EQ(opened, (std::vector<qint32>{a.ItemNo, b.ItemNo, c.ItemNo}));
    // The original stays untouched, as the correction went into the copy. The list then holds four
    // items, the three pictures and that copy; a copy of the copy would mean that the run had
    // taken up its own result.
    EXPECT_EQ(ReadBytes(FileOf(a)), aBytes);
    const QString copy = m_albumDir + QStringLiteral("/aのコピー.jpg");
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(m_albumDir + QStringLiteral("/aのコピーのコピー.jpg")));
    EXPECT_EQ(g_ItemArray.GetSize(), 4);
}

} // namespace
