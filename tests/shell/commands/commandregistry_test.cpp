// The command registry keeps one row per id: a second row for a live id is
// refused and noted, so a later registration can never silently take over a
// command; once the first row's owner is gone the id may be registered anew.
#include "shell/commands/commandregistry.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

TEST(CommandRegistry, ASecondRowForAnIdIsRefused)
{
    CCommandRegistry registry;
    auto first = std::make_unique<QObject>();
    QObject second;
    QStringList ran;
    registry.Register(first.get(), {{.id = 101, .run = [&] { ran << "first"; }}});
    registry.Register(
        &second, {{.id = 101, .run = [&] { ran << "second"; }}, {.id = 102, .run = [&] { ran << "other"; }}});

    EXPECT_EQ(registry.RefusedIds(), (std::vector<int>{101}));
    EXPECT_TRUE(registry.Trigger(101));
    EXPECT_TRUE(registry.Trigger(102)) << "the rows beside a refused one are taken";
    EXPECT_EQ(ran, (QStringList{"first", "other"})) << "the first row keeps the command";

    // The first owner gone, its id is free: the refused row did not linger.
    first.reset();
    EXPECT_FALSE(registry.IsRegistered(101));
    registry.Register(&second, {{.id = 101, .run = [&] { ran << "again"; }}});
    EXPECT_TRUE(registry.Trigger(101));
    EXPECT_EQ(ran.last(), QStringLiteral("again"));
    EXPECT_EQ(registry.RefusedIds().size(), 1u);
}

// A command named by several ids (the main menu's and a context menu's) is one
// row: every id evaluates its one rule and runs its one handler, an alias cannot
// be registered again as a row of its own, and the ids go with the row.
TEST(CommandRegistry, AnAliasIsTheSameRow)
{
    CCommandRegistry registry;
    auto owner = std::make_unique<QObject>();
    bool enabled = false;
    QList<int> asked;
    int runs = 0;
    registry.Register(owner.get(),
        {{.id = 201,
            .rule =
                [&](CCmdUI& ui) {
                    asked << ui.m_nID;
                    ui.Enable(enabled);
                },
            .run = [&] { ++runs; },
            .aliases = {202, 203}}});
    EXPECT_EQ(registry.Ids(), (std::vector<int>{201}));
    EXPECT_EQ(registry.RowId(203), 201);
    EXPECT_EQ(registry.RowId(204), 0);

    QMenu menu;
    QAction* main = registry.AddMenuItem(&menu, 201, QStringLiteral("main"));
    QAction* cell = registry.AddMenuItem(&menu, 202, QStringLiteral("cell"));
    registry.Refresh();
    EXPECT_FALSE(main->isEnabled());
    EXPECT_FALSE(cell->isEnabled());
    EXPECT_FALSE(registry.Trigger(203)) << "greyed by the row's rule";
    enabled = true;
    registry.Refresh();
    EXPECT_TRUE(cell->isEnabled());
    cell->trigger();
    EXPECT_TRUE(registry.Trigger(203));
    EXPECT_EQ(runs, 2);
    for (const int id : asked)
        EXPECT_EQ(id, 201) << "the rule answers for its row";

    // An alias is no free id for a second row, nor for another row's alias.
    QObject other;
    registry.Register(&other, {{.id = 202, .run = [&] { runs += 100; }}, {.id = 205, .aliases = {203}}});
    EXPECT_EQ(registry.RefusedIds(), (std::vector<int>{202, 205}));
    EXPECT_TRUE(registry.Trigger(202));
    EXPECT_EQ(runs, 3);

    // A row told which of its ids asked.
    QList<int> askedBy;
    registry.Register(&other, {{.id = 301, .runAs = [&](int id) { askedBy << id; }, .aliases = {302}}});
    EXPECT_TRUE(registry.Trigger(302));
    EXPECT_TRUE(registry.Trigger(301));
    EXPECT_EQ(askedBy, (QList<int>{302, 301}));

    // The row's owner gone, its aliases are free again.
    owner.reset();
    EXPECT_FALSE(registry.IsRegistered(202));
    EXPECT_FALSE(cell->isEnabled() && registry.Trigger(202));
    registry.Register(&other, {{.id = 202, .run = [&] { runs += 100; }}});
    EXPECT_TRUE(registry.Trigger(202));
    EXPECT_EQ(runs, 103);
}

TEST(CommandRegistry, AnAliasWithARuleOfItsOwnIsEnabledByItAndRunsTheRow)
{
    // One command, two ids: the main menu's greyed without a selection, the
    // preview key's enabled while an item is shown; both run the one row.
    CCommandRegistry registry;
    QObject owner;
    bool selection = false;
    bool shown = true;
    QList<int> askedBy;
    QList<int> ruledFor;
    registry.Register(&owner,
        {{.id = 401,
            .rule = [&](CCmdUI& ui) { ui.Enable(selection); },
            .runAs = [&](int id) { askedBy << id; },
            .aliases = {402, 403},
            .aliasRules = {{402, [&](CCmdUI& ui) {
                                ruledFor << ui.m_nID;
                                ui.Enable(shown);
                            }}}}});
    EXPECT_EQ(registry.Ids(), (std::vector<int>{401}));
    EXPECT_EQ(registry.RowId(402), 401);
    QMenu menu;
    QAction* main = registry.AddMenuItem(&menu, 401, QStringLiteral("main"));
    QAction* key = registry.AddMenuItem(&menu, 402, QStringLiteral("key"));
    QAction* cell = registry.AddMenuItem(&menu, 403, QStringLiteral("cell"));
    registry.Refresh();
    EXPECT_FALSE(main->isEnabled());
    EXPECT_TRUE(key->isEnabled());
    EXPECT_FALSE(cell->isEnabled()) << "an alias without a rule of its own takes the row's";
    EXPECT_FALSE(registry.Trigger(401));
    EXPECT_TRUE(registry.Trigger(402));
    shown = false;
    EXPECT_FALSE(registry.Trigger(402));
    selection = true;
    EXPECT_TRUE(registry.Trigger(403));
    EXPECT_EQ(askedBy, (QList<int>{402, 403}));
    for (const int id : ruledFor)
        EXPECT_EQ(id, 402) << "the alias's rule is asked with its own id";
}
