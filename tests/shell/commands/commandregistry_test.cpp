// The command registry keeps one row per id: a second row for a live id is
// refused and noted, so a later registration can never silently take over a
// command; once the first row's owner is gone the id may be registered anew.
#include "shell/commands/commandregistry.h"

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
