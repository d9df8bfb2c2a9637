#pragma once
// The one registry of the program's commands. Each command id has one row: its
// enabling rule, its handler and, where it has them, a themed icon, a text and a
// key. Menus, tool bars, accelerators and context menus take their items from
// here by id, so every way to a command runs the same handler; the rules are
// evaluated again when something they read changes (RequestRefresh, called on
// the browser's selection, the album, the display mode, the viewer mode, the busy
// flag and before a menu opens), never by a timer.
//
// How a feature adds a command: one row in the feature's table, one call when
// the feature is made (its owner ends the rows when it goes):
//
//     Commands().Register(this, {
//         {.id = cmd::TextSearch,
//          .rule = [this](CCmdUI& ui) { ui.Enable(CanSearch()); },
//          .run = [this] { RunTextSearch(); },
//          .icon = "edit-find"},
//     });
//
// The menus already carry the ids of the Parts' commands; an id that no feature
// registered is greyed wherever it appears, and comes alive as soon as its row
// is registered. A context menu puts an item of an id with AddItem(menu, id,
// text) or AddMenuItem, optionally with a rule of its own for that menu; choosing it runs the
// row's handler. Other code runs a command with Trigger(id).
#include "shell/mainframe/cmdui.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

class QAction;
class QMenu;

using CommandRule = std::function<void(CCmdUI& ui)>;
using CommandHandler = std::function<void()>;

struct CommandDef {
    int id = 0;
    // Enables, checks or renames the command; empty: always enabled.
    CommandRule rule = {};
    // What the command does.
    CommandHandler run = {};
    // In place of run for a row with aliases whose ids ask for different
    // things (the item a context menu was opened for, the focused one): what
    // the command does when asked by that id.
    std::function<void(int askedId)> runAs = {};
    // A freedesktop icon-theme name, or null.
    const char* icon = nullptr;
    // The text of items that take no text of their own (menus carry theirs).
    QString text = {};
    // A key that runs the command in the browser beside the accelerator tables.
    QKeySequence key = {};
    // Other ids of the same command (the one a context menu carries where the
    // main menu carries `id`): an item of an alias evaluates and runs this row.
    std::vector<int> aliases = {};
    // An alias whose enabling differs from the row's (the preview's F4 and F5
    // work on the item shown, whatever is selected): its own rule, asked with
    // the alias's id; it still runs this row.
    std::map<int, CommandRule> aliasRules = {};
};

class CCommandRegistry : public QObject
{
    Q_OBJECT
public:
    CCommandRegistry();
    ~CCommandRegistry() override;

    // Adds the rows; each stays while its owner lives. An id has one row: a
    // second row for an id whose row lives, or an alias already living, is
    // refused (left out and noted in RefusedIds), so no command can be silently
    // taken over by a later one.
    void Register(QObject* owner, std::initializer_list<CommandDef> rows);
    void Register(QObject* owner, const std::vector<CommandDef>& rows);
    // Puts rows in place of the living ones of their ids while the owner lives,
    // the old rows coming back when it goes: a stand-in that says it is one
    // (a test's recorder), never a second registration taken by surprise.
    void StandIn(QObject* owner, const std::vector<CommandDef>& rows);
    bool IsRegistered(int id) const;
    // The id of the row that an id names: itself, or the row's id for an alias;
    // 0 when none lives.
    int RowId(int id) const;
    // The ids of the rows refused so far, in the order they came.
    const std::vector<int>& RefusedIds() const { return m_refused; }
    // Every registered row's id, ascending (aliases left out).
    std::vector<int> Ids() const;
    // The row's themed icon (null when it names none or the theme lacks it), and
    // its text and key.
    QString IconName(int id) const;
    QString Text(int id) const;
    QKeySequence Key(int id) const;
    // Commands added with a key of their own.
    std::vector<std::pair<QKeySequence, int>> Keys() const;

    // The command's state now: its rule's answer; greyed when no row is there.
    CCmdUI Evaluate(int id) const;
    // Runs the command when its rule enables it; false when it is greyed or not
    // registered (nothing ran).
    bool Trigger(int id);

    // A menu, bar or key item of the id: choosing it runs the command. Its text
    // is `text`; takesRuleText: the rule may rewrite it (the menu bar's items).
    // A local rule replaces the row's for this item only (a context menu whose
    // enabling the Parts give apart); the item is still greyed while the id is
    // not registered.
    QAction* AddItem(
        QObject* parent, int id, const QString& text, bool takesRuleText = false, CommandRule localRule = {});
    // The same, appended to the menu.
    QAction* AddMenuItem(QMenu* menu, int id, const QString& text, CommandRule localRule = {});
    // Every live item of the id.
    QList<QAction*> Items(int id) const;
    // Applies the present state to the items of one menu (before it opens).
    void RefreshMenu(QMenu* menu);

    // Evaluates every rule once and applies the answers to all items now.
    void Refresh();
    // Asks for a Refresh once control returns to the event loop; several calls in
    // a row make one.
    void RequestRefresh();
    bool IsRefreshPending() const { return m_refreshPending; }
    // Number of refreshes run, for tests and measurements.
    int RefreshCount() const { return m_refreshCount; }

    // While busy (a long operation holds the window) every item is greyed.
    void SetBusy(bool busy);
    bool IsBusy() const { return m_busy; }

signals:
    // A command was run by Trigger or an item.
    void triggered(int id);
    // A Refresh has applied the states.
    void refreshed();

private:
    struct Row {
        CommandDef def;
        // Null: the row stays to the end.
        QObject* ownerKey = nullptr;
        QPointer<QObject> owner;
        bool Live() const { return !ownerKey || !owner.isNull(); }
    };
    struct Item {
        QPointer<QAction> action;
        int id = 0;
        bool takesRuleText = false;
        CommandRule localRule;
    };
    const Row* Find(int id) const;
    void AddRows(QObject* owner, const std::vector<CommandDef>& rows, bool standIn);
    void Run(int id);
    void Apply(Item& item, const CCmdUI& state);
    CCmdUI EvaluateItem(const Item& item) const;
    void DropOwner(QObject* owner);
    void Prune();

    std::map<int, std::vector<Row>> m_rows;
    // An alias and the id of the row that gave it.
    std::multimap<int, int> m_aliases;
    std::vector<int> m_refused;
    std::vector<Item> m_items;
    std::map<QObject*, QMetaObject::Connection> m_ownerWatch;
    bool m_refreshPending = false;
    bool m_busy = false;
    int m_refreshCount = 0;
};

// The program's registry.
CCommandRegistry& Commands();
