#pragma once
// A main frame with its main view over a fresh local album, the navigators'
// commands registered, and the commands the navigators hand on replaced by
// rows that only record that they ran.
#include "browser/datapane/folderfixture.h"
#include "output/navigators/navigatorcommands.h"
#include "shell/commands/commandregistry.h"
#include "shell/controls/imagebutton.h"
#include "shell/mainframe/commandids.h"

#include <QAbstractButton>
#include <initializer_list>
#include <vector>

// Rows that record the commands they stand for, in the order they ran.
class RecordedCommands : public QObject
{
public:
    std::vector<int> ran;
    void Record(std::initializer_list<int> ids)
    {
        std::vector<CommandDef> rows;
        for (const int id : ids)
            rows.push_back({.id = id, .run = [this, id] { ran.push_back(id); }});
        Commands().StandIn(this, rows);
    }
};

class NavigatorTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        RegisterNavigatorCommands(*m_frame, *m_view);
        m_recorded = std::make_unique<RecordedCommands>();
        m_recorded->Record(
            {cmd::Print, cmd::SendMail, cmd::SendToWord, cmd::MakeHtml, cmd::MakePdf, cmd::Export,
                cmd::CardMaker, cmd::Wallpaper, cmd::StandbyImage, cmd::IconMaker, cmd::Scan, cmd::Import});
    }
    void TearDown() override
    {
        m_recorded.reset();
        FolderDisplayTest::TearDown();
    }
    const std::vector<int>& Ran() const { return m_recorded->ran; }

    // Items of these types in the album's top folder, all selected.
    std::vector<ItemData> SelectItemsOfTypes(std::initializer_list<int> types)
    {
        std::vector<ItemData> items = AddPictureRows(int(types.size()));
        size_t i = 0;
        for (const int type : types) {
            ItemData& item = items[i++];
            if (type == IT_ENCRYPTED_PICTURE)
                item.ExtFlag |= 1;
            item.ItemType = type;
            EXPECT_TRUE(db().UpdateItem(CdbDatabase::UPD_TYPE | CdbDatabase::UPD_EXTFLAG, item));
        }
        Show(m_root);
        if (!items.empty())
            thumbs().Input().SelectAll();
        else
            thumbs().Input().SelectNone();
        Settle();
        return items;
    }
    static void Click(QWidget* dialog, int id)
    {
        auto* d = dynamic_cast<CDialogBase*>(dialog);
        auto* b = d ? d->GetDlgItem<QAbstractButton>(id) : nullptr;
        ASSERT_TRUE(b) << id;
        ASSERT_TRUE(b->isEnabled()) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Runs the navigator, clicking the button once it shows; its result.
    template <class Navi> int RunClicking(Navi& navi, int id, const char* className)
    {
        testsupport::WhenModal(className, [id](QWidget* w) { Click(w, id); });
        return navi.Run();
    }

    std::unique_ptr<RecordedCommands> m_recorded;
};
