// The plain records, the owning item arrays and the drag source's cursor choice.
#include "store/items/itemdropsource.h"
#include "store/records/itemarrays.h"
#include "store/records/records.h"

#include <gtest/gtest.h>

namespace {

// The counter belongs to the test and must outlive each element, since the destructor writes to
// it. A leaked element leaves the count too high, one destroyed twice leaves it too low.
struct Counted {
    explicit Counted(int v, int* alive)
        : value(v)
        , alive(alive)
    {
        // Here the name means the parameter, which hides the member; both hold the same pointer.
        ++*alive;
    }
    ~Counted() { --*alive; }
    int value;
    int* alive;
};

// Writes an empty slot as -1, so -1 must not be used as an element's value in these tests.
QList<int> valuesOf(const COwningPtrArray<Counted>& a)
{
    QList<int> out;
    for (qsizetype i = 0; i < a.GetSize(); ++i)
        out << (a.GetAt(i) ? a.GetAt(i)->value : -1);
    return out;
}

} // namespace

TEST(Records, DefaultsAndRowCopies)
{
    const ItemEntry single;
    EXPECT_EQ(single.IsStack, 0);
    EXPECT_EQ(single.Stack.ItemNo, -1);
    EXPECT_TRUE(single.Stack.Title.isEmpty());
    EXPECT_TRUE(single.Item.ItemDateTime.IsValid());
    // A default date is valid and 0.0 at once, so a zero value must not be read as "no date".
    EXPECT_EQ(single.Item.ItemDateTime.m_dt, 0.0);

    FolderData sub;
    sub.FolderNo = 12;
    sub.Path = QStringLiteral("a/b");
    sub.Kind = NK_LOCAL_FOLDER;
    sub.DesktopNo = 4;
    FolderData album;
    album.Kind = NK_LOCAL_ALBUM;
    album.DesktopNo = 1;
    // The row's own data comes over (12 and "a/b"), while the target keeps its kind and its
    // DesktopNo of 1 instead of taking 4.
    album.AssignRow(sub);
    EXPECT_EQ(album.FolderNo, 12);
    EXPECT_EQ(album.Path, QStringLiteral("a/b"));
    EXPECT_EQ(album.Kind, NK_LOCAL_ALBUM);
    EXPECT_EQ(album.DesktopNo, 1);

    ItemFilterData filter;
    filter.mode = ItemFilterData::Types;
    filter.types = {5, 6};
    filter.extensions = {QStringLiteral("jpg")};
    // The reset clears the mode and both dates but leaves the two lists as they were.
    ResetItemFilter(&filter);
    EXPECT_EQ(filter.mode, ItemFilterData::None);
    EXPECT_FALSE(filter.from.IsValid());
    EXPECT_FALSE(filter.to.IsValid());
    EXPECT_EQ(filter.types, QList<quint32>({5, 6}));
    EXPECT_EQ(filter.extensions, QStringList({"jpg"}));
}

TEST(Records, ArraysOwnTheirElements)
{
    // Declared outside the block so that it can still be read after the array's destructor has
    // run.
    int alive = 0;
    {
        COwningPtrArray<Counted> a;
        a.RemoveAll();
        EXPECT_EQ(a.GetSize(), 0);
        for (int v : {10, 11, 12, 13})
            EXPECT_TRUE(a.SetAtGrow(a.GetSize(), std::make_unique<Counted>(v, &alive)));
        EXPECT_EQ(alive, 4);

        a.RemoveAt(a.GetSize() - 1);
        EXPECT_EQ(valuesOf(a), QList<int>({10, 11, 12}));
        a.RemoveAt(0);
        EXPECT_EQ(valuesOf(a), QList<int>({11, 12}));
        EXPECT_EQ(alive, 2);
        a.RemoveAt(7); // out of range: nothing
        a.RemoveAt(-1);
        EXPECT_EQ(a.GetAt(5), nullptr);
        // The refused element dies with its temporary pointer; had it lived on, the count of 3
        // below would be 4.
        EXPECT_FALSE(a.SetAtGrow(-1, std::make_unique<Counted>(99, &alive)));

        // Growing leaves empty slots, which the destroying members skip.
        a.SetAtGrow(4, std::make_unique<Counted>(14, &alive));
        // The size was 2 and the new element went to index 4, so slots 2 and 3 are empty and the
        // size is 5.
        EXPECT_EQ(valuesOf(a), QList<int>({11, 12, -1, -1, 14}));
        // Replacing an element destroys the old one.
        a.ElementAt(0) = std::make_unique<Counted>(20, &alive);
        // 20, 12 and 14 are alive: 20 came and 11 went.
        EXPECT_EQ(alive, 3);
        // Slot 2 is empty: removing it destroys no element but still moves the later slots down by
        // one.
        a.RemoveAt(2);
        EXPECT_EQ(valuesOf(a), QList<int>({20, 12, -1, 14}));
        a.RemoveAll();
        EXPECT_EQ(alive, 0);
        // The emptied array takes elements again, and this one is left for the destructor to
        // destroy.
        a.SetAtGrow(0, std::make_unique<Counted>(1, &alive));
    }
    EXPECT_EQ(alive, 0); // the destructor empties the array

    CItemPtrArray items;
    auto entry = std::make_unique<ItemEntry>();
    entry->Item.ItemNo = 5;
    items.SetAtGrow(items.GetSize(), std::move(entry));
    EXPECT_EQ(items.GetAt(0)->Item.ItemNo, 5);
    EXPECT_EQ(items.GetAt(0)->Stack.ItemNo, -1);
    CItemDataPtrArray records;
    records.SetAtGrow(0, std::make_unique<ItemData>());
    EXPECT_EQ(records.GetSize(), 1);
}

TEST(Records, DragCursorFollowsModeAndEffect)
{
    using C = CItemDropSource::DragCursor;
    struct Case {
        qint32 mode;
        quint32 effect;
        HRESULT result;
        C cursor;
    };
    // The bits are taken in the order 0x10, 0x20, 0x40, so 0x60 gives Effect20. Mode matters when
    // DROPEFFECT_COPY is set as well: with 0x10 it gives Effect10 in mode 0 and the system's
    // cursor in mode 1. S_OK tells OLE that the source shows its own cursor.
    const Case cases[] = {
        {0, 0x10, S_OK, C::Effect10},
        {0, 0x20, S_OK, C::Effect20},
        {0, 0x40, S_OK, C::Effect40},
        {0, 0x30, S_OK, C::Effect10}, // 0x10 wins over 0x20
        {0, 0x60, S_OK, C::Effect20},
        {0, DROPEFFECT_COPY | 0x10, S_OK, C::Effect10},
        {1, DROPEFFECT_COPY | 0x10, DRAGDROP_S_USEDEFAULTCURSORS, C::SystemDefault},
        {1, DROPEFFECT_MOVE | 0x20, S_OK, C::Effect20},
        {0, DROPEFFECT_COPY, DRAGDROP_S_USEDEFAULTCURSORS, C::SystemDefault},
        {0, DROPEFFECT_NONE, DRAGDROP_S_USEDEFAULTCURSORS, C::SystemDefault},
    };
    for (const Case& c : cases) {
        const CItemDropSource::Feedback f = CItemDropSource::ChooseFeedback(c.mode, c.effect);
        EXPECT_EQ(f.result, c.result) << c.mode << " " << c.effect;
        EXPECT_EQ(f.cursor, c.cursor) << c.mode << " " << c.effect;
    }

    CItemDropSource source;
    EXPECT_EQ(source.m_nMode, 0);
    EXPECT_EQ(source.CursorFor(C::Effect10), nullptr); // nothing loaded yet
    source.m_hCursor10 = QCursor(Qt::DragCopyCursor);
    source.m_nMode = 1;
    const CItemDropSource::Feedback f = source.GiveFeedback(0x10);
    ASSERT_NE(source.CursorFor(f.cursor), nullptr);
    EXPECT_EQ(source.CursorFor(f.cursor)->shape(), Qt::DragCopyCursor);
    // Still mode 1, but the added copy bit selects SystemDefault, for which there is no cursor
    // object even though one is loaded for Effect10.
    EXPECT_EQ(source.CursorFor(source.GiveFeedback(DROPEFFECT_COPY | 0x10).cursor), nullptr);
}
