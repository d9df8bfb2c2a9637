// The correction command and the navigator in a main frame over a generated
// album: which items open a dialog, a run ended in its second dialog, the
// shown list brought up to date without reading the folder, the preview's
// hand-in, the enabling and the refusals; the navigator's edge cases.
#include "browser/datapane/folderfixture.h"
#include "browser/preview/previewpane.h"
#include "correction/commands/correctioncommand.h"
#include "correction/commands/correctioncommands.h"
#include "correction/dialogs/dlgnaviretouch.h"
#include "correction/dialogs/dlgretouch.h"
#include "correction/dialogs/dlgspecialeffect.h"
#include "correction/originals/firstversionrestore.h"
#include "shell/commands/commandregistry.h"
#include "shell/controls/imagebutton.h"
#include "shell/mainframe/commandids.h"

#include <QRadioButton>
#include <QSignalSpy>

namespace {

using testsupport::ReadBytes;

class CorrectionCommandTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        RegisterCorrectionCommands(*m_frame, *m_view);
    }
    // A picture with a colour cast, imported.
    ItemData AddPicture(const QString& name)
    {
        return Import(Picture(name + QStringLiteral(".jpg"), 160, 120, QColor(150, 110, 70)));
    }
    // The item turned into an encrypted picture, as encryption leaves its row.
    void MarkEncrypted(ItemData& item)
    {
        item.ItemType = IT_ENCRYPTED_PICTURE;
        item.ExtFlag |= 1;
        ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_TYPE | CdbDatabase::UPD_EXTFLAG, item));
    }
    QString FileOf(const ItemData& item) const { return m_albumDir + u'/' + item.Title + u'.' + item.Ext; }
    static void Click(QWidget* w, int id)
    {
        auto* b = w->findChild<QAbstractButton*>(QString::number(id));
        ASSERT_TRUE(b) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void SelectEverything()
    {
        thumbs().SelectAll();
        Settle();
    }
};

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
    QSignalSpy resets(&g_ItemArray, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&g_ItemArray, &QAbstractItemModel::dataChanged);

    std::vector<qint32> opened;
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
    EXPECT_NE(ReadBytes(FileOf(a)), aBytes);
    EXPECT_TRUE(HasFirstVersion(a.ItemNo));
    EXPECT_EQ(ReadBytes(FileOf(b)), bBytes);
    EXPECT_EQ(ReadBytes(FileOf(c)), cBytes);
    EXPECT_EQ(ReadBytes(FileOf(locked)), lockedBytes);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(g_ItemArray.GetSize(), 4);
    EXPECT_EQ(m_boxes.count(), 0u);
    EXPECT_TRUE(m_frame->m_auWorkItemsB.empty());
}

TEST_F(CorrectionCommandTest, AnUndecodableFileIsToldAfterTheRunAndThePreviewHandsInItsItem)
{
    const ItemData broken = AddPicture(QStringLiteral("broken"));
    const ItemData fine = AddPicture(QStringLiteral("fine"));
    const QByteArray garbage("\xff\xd8\xff not a picture");
    ASSERT_TRUE(testsupport::WriteBytes(FileOf(broken), garbage));
    Show(m_root);
    SelectEverything();
    std::vector<qint32> opened;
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
        opened.clear();
        if (withSelection)
            thumbs().SelectOnly(IndexOf(broken.ItemNo));
        else
            thumbs().SelectNone();
        Settle();
        testsupport::WhenModal("CDlgRetouch", [&](QWidget* w) {
            opened.push_back(static_cast<CDlgRetouch*>(w)->m_nItemNo);
            Click(w, IDCANCEL);
        });
        m_view->RunPreviewCommand(32998, IndexOf(fine.ItemNo));
        for (int i = 0; i < 20 && opened.empty(); ++i)
            Settle();
        EXPECT_EQ(opened, std::vector<qint32>{fine.ItemNo}) << withSelection;
        EXPECT_EQ(m_frame->m_nCorrectHandIn, 0);
    }
}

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
    MarkEncrypted(locked);
    Show(m_root);
    SelectEverything();
    Commands().Refresh();
    EXPECT_FALSE(Commands().Evaluate(cmd::Correction).IsEnabled());
    OnCorrection(*m_frame, *m_view);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("修整をするファイル対象がありません。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("修整"));
    EXPECT_TRUE(Commands().Trigger(cmd::NaviRetouch));
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral(
            "修整可能なサムネイルが選択されていません。修整するアイテムのサムネイルを選択してください。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("修整ナビ"));
}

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
        CDlgNaviRetouch navi(*m_frame, *m_view);
        testsupport::WhenModal("CDlgNaviRetouch", [](QWidget* w) { Click(w, CDlgNaviRetouch::IDC_OMAKASE); });
        EXPECT_EQ(navi.DoModal(), IDCANCEL);
        EXPECT_EQ(m_boxes.lastText(),
            QStringLiteral("複数のアイテムが選択されています。\n修整できる画像は１つまでです。"));
        EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("おまかせで修整する"));
    }
    // The effects work on the two pictures only.
    {
        CDlgNaviRetouch navi(*m_frame, *m_view);
        std::vector<quint32> work;
        testsupport::WhenModal("CDlgNaviRetouch", [&](QWidget* w) {
            testsupport::WhenModal("CDlgSpecialEffect", [&](QWidget* fx) {
                work = static_cast<CDlgSpecialEffect*>(fx)->m_auWorkItemsA;
                Click(fx, IDCANCEL);
            });
            Click(w, CDlgNaviRetouch::IDC_EFFECTS);
        });
        EXPECT_EQ(navi.DoModal(), IDOK);
        EXPECT_EQ(work, (std::vector<quint32>{quint32(a.ItemNo), quint32(b.ItemNo)}));
        EXPECT_TRUE(m_frame->m_auWorkItemsA.empty());
        EXPECT_TRUE(pane().updatesEnabled());
    }
    // Cancelled choice dialogs close the navigator and correct nothing.
    for (const int button : {int(CDlgNaviRetouch::IDC_MANUAL), int(CDlgNaviRetouch::IDC_AUTO)}) {
        CDlgNaviRetouch navi(*m_frame, *m_view);
        bool choiceShown = false;
        testsupport::WhenModal("CDlgNaviRetouch", [&](QWidget* w) {
            testsupport::WhenModal("CDlgNaviRetouchChoice", [&](QWidget* choice) {
                choiceShown = static_cast<CDlgNaviRetouchChoice*>(choice)->Radio(0)->isChecked();
                Click(choice, IDCANCEL);
            });
            Click(w, button);
        });
        EXPECT_EQ(navi.DoModal(), IDOK) << button;
        EXPECT_TRUE(choiceShown) << button;
        EXPECT_TRUE(m_frame->m_auWorkItemsA.empty());
        EXPECT_EQ(ReadBytes(FileOf(a)), aBytes);
    }
    // The automatic colour run from its choice dialog corrects both pictures.
    {
        CDlgNaviRetouch navi(*m_frame, *m_view);
        testsupport::WhenModal("CDlgNaviRetouch", [&](QWidget* w) {
            testsupport::WhenModal("CDlgNaviRetouchChoice", [](QWidget* choice) { Click(choice, IDOK); });
            Click(w, CDlgNaviRetouch::IDC_AUTO);
        });
        QSignalSpy resets(&g_ItemArray, &QAbstractItemModel::modelReset);
        EXPECT_EQ(navi.DoModal(), IDOK);
        EXPECT_NE(ReadBytes(FileOf(a)), aBytes);
        EXPECT_TRUE(HasFirstVersion(b.ItemNo));
        EXPECT_FALSE(HasFirstVersion(locked.ItemNo));
        EXPECT_EQ(resets.count(), 0);
        EXPECT_TRUE(pane().updatesEnabled());
    }
}

} // namespace
