/*
 * Maps command ids to rows of rule and handler, and keeps the QActions made for those ids in step
 * with the rules. Rows for one id form a stack whose newest living entry answers; Find makes that
 * choice for lookups, evaluation and running alike. Registering, losing an owner and running a
 * command each request a refresh, which is queued and applied once to the items. Owners and
 * actions are watched, not owned: rows go when their owner is destroyed, and items are pruned
 * after their action is deleted.
 */
#include "shell/commands/commandregistry.h"

#include "shell/mainframe/commandprompts.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <algorithm>
#include <unordered_map>

CCommandRegistry::CCommandRegistry()
{
    setObjectName(QStringLiteral("CommandRegistry"));
}

CCommandRegistry::~CCommandRegistry()
{
    for (auto& [owner, connection] : m_ownerWatch)
        disconnect(connection);
}

void CCommandRegistry::Register(QObject* owner, std::initializer_list<CommandDef> rows)
{
    Register(owner, std::vector<CommandDef>(rows));
}

void CCommandRegistry::Register(QObject* owner, const std::vector<CommandDef>& rows)
{
    AddRows(owner, rows, false);
}

void CCommandRegistry::StandIn(QObject* owner, const std::vector<CommandDef>& rows)
{
    AddRows(owner, rows, true);
}

// Rows are checked one after another, so a duplicate inside the same table is refused as well. A
// refused row is left out whole, including its aliases. Id 0 is skipped, as RowId uses it for
// "none".
void CCommandRegistry::AddRows(QObject* owner, const std::vector<CommandDef>& rows, bool standIn)
{
    for (const CommandDef& def : rows) {
        if (def.id == 0)
            continue;
        const bool aliasTaken = std::any_of(
            def.aliases.begin(), def.aliases.end(), [this](int alias) { return Find(alias) != nullptr; });
        if (!standIn && (Find(def.id) || aliasTaken)) {
            qWarning("command %d is registered already: the second row is refused", def.id);
            m_refused.push_back(def.id);
            continue;
        }
        // The owner is kept twice: the QPointer tells whether it lives, and the plain pointer
        // still identifies the row in DropOwner, when the QPointer is already null.
        m_rows[def.id].push_back(Row{def, owner, owner});
        for (const int alias : def.aliases)
            m_aliases.emplace(alias, def.id);
    }
    // One connection per owner is enough, however many tables it registers.
    if (owner && !m_ownerWatch.count(owner))
        m_ownerWatch[owner] = connect(owner, &QObject::destroyed, this, [this, owner] { DropOwner(owner); });
    RequestRefresh();
}

void CCommandRegistry::DropOwner(QObject* owner)
{
    m_ownerWatch.erase(owner);
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        auto& stack = it->second;
        stack.erase(
            std::remove_if(stack.begin(), stack.end(), [owner](const Row& r) { return r.ownerKey == owner; }),
            stack.end());
        it = stack.empty() ? m_rows.erase(it) : std::next(it);
    }
    // An alias entry stays while its id still has some row, even if the row that gave it is gone;
    // Find checks the row's own alias list for that reason.
    for (auto it = m_aliases.begin(); it != m_aliases.end();)
        it = m_rows.count(it->second) ? std::next(it) : m_aliases.erase(it);
    RequestRefresh();
}

// The pointer leads into a vector in m_rows, so it must not be kept across a call that may add or
// drop rows. An id with a living row of its own takes precedence over the same number used as an
// alias.
const CCommandRegistry::Row* CCommandRegistry::Find(int id) const
{
    // The newest row whose owner lives.
    if (auto it = m_rows.find(id); it != m_rows.end())
        for (auto r = it->second.rbegin(); r != it->second.rend(); ++r)
            if (r->Live())
                return &*r;
    // An alias names the living row that gave it.
    const auto [from, to] = m_aliases.equal_range(id);
    for (auto a = from; a != to; ++a)
        if (auto it = m_rows.find(a->second); it != m_rows.end())
            for (auto r = it->second.rbegin(); r != it->second.rend(); ++r)
                if (r->Live()
                    && std::find(r->def.aliases.begin(), r->def.aliases.end(), id) != r->def.aliases.end())
                    return &*r;
    return nullptr;
}

int CCommandRegistry::RowId(int id) const
{
    const Row* row = Find(id);
    return row ? row->def.id : 0;
}

bool CCommandRegistry::IsRegistered(int id) const
{
    return Find(id) != nullptr;
}

std::vector<int> CCommandRegistry::Ids() const
{
    std::vector<int> ids;
    // The id is compared because Find may answer through an alias when the id's own rows are no
    // longer alive.
    for (const auto& [id, stack] : m_rows)
        if (const Row* row = Find(id); row && row->def.id == id)
            ids.push_back(id);
    return ids;
}

QString CCommandRegistry::IconName(int id) const
{
    const Row* row = Find(id);
    return row && row->def.icon ? QString::fromLatin1(row->def.icon) : QString();
}

QString CCommandRegistry::Text(int id) const
{
    const Row* row = Find(id);
    return row ? row->def.text : QString();
}

QKeySequence CCommandRegistry::Key(int id) const
{
    const Row* row = Find(id);
    return row ? row->def.key : QKeySequence();
}

// Built from row ids, so a command with aliases contributes its key once.
std::vector<std::pair<QKeySequence, int>> CCommandRegistry::Keys() const
{
    std::vector<std::pair<QKeySequence, int>> keys;
    for (int id : Ids())
        if (const QKeySequence key = Key(id); !key.isEmpty())
            keys.emplace_back(key, id);
    return keys;
}

CCmdUI CCommandRegistry::Evaluate(int id) const
{
    const Row* row = Find(id);
    if (!row) {
        // Its feature is absent.
        CCmdUI ui(id);
        ui.Enable(false);
        return ui;
    }
    // An alias with a rule of its own answers by it.
    if (id != row->def.id)
        if (const auto own = row->def.aliasRules.find(id); own != row->def.aliasRules.end() && own->second) {
            CCmdUI ui(id);
            own->second(ui);
            return ui;
        }
    // The rule answers for its row whichever other id asked.
    CCmdUI ui(row->def.id);
    if (row->def.rule)
        row->def.rule(ui);
    return ui;
}

bool CCommandRegistry::Trigger(int id)
{
    const Row* row = Find(id);
    if (!row || !Evaluate(id).IsEnabled())
        return false;
    Run(id);
    return true;
}

// Does not ask the rule; Trigger and the item's slot do that first. The signal goes out before the
// handler, and runAs, when set, replaces run and receives the id as asked, which may be an alias.
void CCommandRegistry::Run(int id)
{
    const Row* row = Find(id);
    if (!row)
        return;
    // The row may go while its handler runs (a mode change drops a view).
    const CommandHandler run = row->def.run;
    const std::function<void(int)> runAs = row->def.runAs;
    emit triggered(id);
    if (runAs)
        runAs(id);
    else if (run)
        run();
    // Whatever the command changed, the items follow.
    RequestRefresh();
}

CCmdUI CCommandRegistry::EvaluateItem(const Item& item) const
{
    // A local rule counts only while the id is registered; otherwise Evaluate gives the greyed
    // answer.
    if (!item.localRule || !Find(item.id))
        return Evaluate(item.id);
    CCmdUI ui(item.id);
    item.localRule(ui);
    return ui;
}

// The parent owns the action and the registry holds a weak pointer. The state is applied at once,
// so a new item need not wait for a refresh.
QAction* CCommandRegistry::AddItem(
    QObject* parent, int id, const QString& text, bool takesRuleText, CommandRule localRule)
{
    auto* a = new QAction(text, parent);
    a->setData(id);
    a->setIconVisibleInMenu(false);
    // Shown on the status bar while the pointer rests on the item.
    a->setStatusTip(CommandPrompt(id));
    m_items.push_back(Item{a, id, takesRuleText, std::move(localRule)});
    const size_t index = m_items.size() - 1;
    Apply(m_items[index], EvaluateItem(m_items[index]));
    connect(a, &QAction::triggered, this, [this, a, id] {
        // The state may have changed since the item was last drawn: the rule
        // decides again.
        for (const Item& item : m_items)
            if (item.action == a) {
                if (!m_busy && EvaluateItem(item).IsEnabled())
                    Run(id);
                return;
            }
    });
    return a;
}

QAction* CCommandRegistry::AddMenuItem(QMenu* menu, int id, const QString& text, CommandRule localRule)
{
    QAction* a = AddItem(menu, id, text, false, std::move(localRule));
    menu->addAction(a);
    return a;
}

// Matches the id an item was made with, so items of an alias are not found under the row's id.
QList<QAction*> CCommandRegistry::Items(int id) const
{
    QList<QAction*> list;
    for (const Item& item : m_items)
        if (item.id == id && item.action)
            list << item.action.data();
    return list;
}

void CCommandRegistry::Apply(Item& item, const CCmdUI& state)
{
    QAction* a = item.action.data();
    if (!a)
        return;
    // Busy is combined here and not in the rules, so the refresh at its end brings the rules'
    // answers back.
    a->setEnabled(state.IsEnabled() && !m_busy);
    // An answer without a check state or text leaves the item's present one alone. The action must
    // be checkable before it can be checked.
    if (state.Checked()) {
        a->setCheckable(true);
        a->setChecked(*state.Checked());
    }
    if (item.takesRuleText && state.Text())
        a->setText(*state.Text());
}

void CCommandRegistry::Prune()
{
    m_items.erase(
        std::remove_if(m_items.begin(), m_items.end(), [](const Item& item) { return item.action.isNull(); }),
        m_items.end());
}

void CCommandRegistry::RefreshMenu(QMenu* menu)
{
    Prune();
    for (Item& item : m_items) {
        QAction* a = item.action.data();
        // Covers the menu's direct actions; items in its submenus are not touched.
        if (a && menu->actions().contains(a))
            Apply(item, EvaluateItem(item));
    }
}

void CCommandRegistry::Refresh()
{
    // Cleared first, so that a request made by a rule or by a slot of refreshed() queues another
    // refresh.
    m_refreshPending = false;
    ++m_refreshCount;
    Prune();
    // One evaluation per rule, shared by all the items that take it: the
    // row's, or an alias's own.
    std::unordered_map<int, CCmdUI> answers;
    for (Item& item : m_items) {
        if (item.localRule && Find(item.id)) {
            Apply(item, EvaluateItem(item));
            continue;
        }
        const Row* row = Find(item.id);
        const bool ownRule = row && item.id != row->def.id && row->def.aliasRules.count(item.id) != 0;
        // If 200 is a plain alias of row 100 and 300 an alias with its own rule, items 100 and 200
        // share the answer under 100, while 300 gets its own. Unregistered ids share the greyed
        // answer under 0.
        const int ruleId = ownRule ? item.id : RowId(item.id);
        auto it = answers.find(ruleId);
        if (it == answers.end())
            it = answers.emplace(ruleId, Evaluate(item.id)).first;
        Apply(item, it->second);
    }
    emit refreshed();
}

void CCommandRegistry::RequestRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct Refresh in the meantime has cleared the flag, and the queued call then does
            // nothing.
            if (m_refreshPending)
                Refresh();
        },
        Qt::QueuedConnection);
}

// Calls are not counted: the first false ends busy after several trues. Refresh runs directly, so
// the items have changed before this returns.
void CCommandRegistry::SetBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Refresh();
}

CCommandRegistry& Commands()
{
    // Made on first use and kept to the end of the process: rows and items are
    // dropped by their owners, the registry itself outlives every window.
    static CCommandRegistry* registry = new CCommandRegistry;
    return *registry;
}
