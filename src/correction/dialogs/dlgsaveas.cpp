/*
 * Asks for a new file name, sorts out what already exists under it and registers the new item.
 * OnInitDialog finds the item and proposes a name; OnOK checks the typed name in stages and hands
 * accepted ones to Register, which fills m_request and m_changes for the caller. No picture is
 * written here. A refused name leaves the dialog open, while an item that cannot be resolved ends
 * it with IDFAILED.
 */
#include "correction/dialogs/dlgsaveas.h"

#include "browser/context/browsercontext.h"
#include "browser/context/showchanges.h"
#include "platform/ui/waitcursor.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/mainframe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("名前を付けて保存");

} // namespace

CDlgSaveAs::CDlgSaveAs(QWidget* owner)
    : CDialogBase(owner)
    , m_edit(new QLineEdit(this))
    , m_extLabel(new QLabel(this))
{
    setWindowTitle(kCaption);
    SetDlgCtrlID(m_edit, IDC_NAME);
    m_edit->setMaxLength(200);
    m_edit->setMinimumWidth(320);
    auto* label = new QLabel(QStringLiteral("ファイル名(&N):"), this);
    label->setBuddy(m_edit);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_edit, 1);
    row->addWidget(m_extLabel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("新しい名前を付けて保存します。"), this));
    layout->addLayout(row);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));
}

// An item number of 0 or less fails without asking the desktop manager.
bool CDlgSaveAs::ResolveItem(ItemData* item, QString* folder) const
{
    if (m_nItemNo <= 0)
        return false;
    return g_DesktopManager.GetItemFolder(m_nItemNo, item, folder, false);
}

bool CDlgSaveAs::OnInitDialog()
{
    // Cleared before anything can fail, so a caller never finds the request of an earlier opening.
    m_request.Clear();
    m_changes = ItemChanges();
    ItemData item;
    if (!ResolveItem(&item, &m_strFolder)) {
        EndDialog(IDFAILED);
        return false;
    }
    m_strExt = item.Ext;
    m_strName = ProposeCopyName(m_strFolder, item.Title, m_strExt);
    m_edit->setText(m_strName);
    m_edit->selectAll();
    m_extLabel->setText(u'.' + m_strExt);
    return true;
}

// Registers the item and closes the dialog. The request and the changes are stored before
// EndDialog, as the caller reads them once DoModal returns.
void CDlgSaveAs::Register(const ItemData& item, const QString& name, const SaveAsTargetCheck& target)
{
    const SaveAsRegistration reg = RegisterSaveAsCopy(item, name, m_strExt, target);
    if (!reg.ok) {
        EndDialog(IDFAILED);
        return;
    }
    m_request = reg.request;
    m_changes.Append(reg.changes);
    // The browser is told at once, without waiting for the picture to be saved; with no context
    // this step drops out.
    if (m_context)
        ShowRunChanges(*m_context, reg.changes);
    EndDialog(IDOK);
}

// The checks run in order: characters, what the name meets in the folder, then the remaining name
// rules. Only after them may the user be asked about overwriting, so a name that would be refused
// anyway raises no such question.
void CDlgSaveAs::OnOK()
{
    ItemData item;
    QString folder;
    // The item is looked up again, since it may have changed or gone while the dialog was open.
    if (!ResolveItem(&item, &folder)) {
        EndDialog(IDFAILED);
        return;
    }
    const QString name = m_edit->text();
    QString refusal = CheckSaveAsNameChars(name);
    if (!refusal.isEmpty()) {
        ShowMessage(refusal, kCaption);
        return;
    }
    if (m_strFolder.isEmpty() || m_strExt.isEmpty()) {
        EndDialog(IDFAILED);
        return;
    }
    WaitCursor wait;
    const SaveAsTargetCheck target = ClassifySaveAsTarget(item, m_strFolder, name, m_strExt);
    if (target.kind == SaveAsTarget::Folder) {
        ShowMessage(QStringLiteral("”%1”はフォルダですでに存在します。別な名前を付けてください。").arg(name),
            kCaption);
        return;
    }
    if (target.kind == SaveAsTarget::Unknown) {
        // The folder could not be examined: it is looked up again and the user
        // may try once more.
        if (!g_DesktopManager.GetItemFolder(item.ItemNo, &item, &m_strFolder, false))
            EndDialog(IDFAILED);
        return;
    }
    bool tooLong = false;
    refusal = CheckSaveAsNameRules(name, m_strExt, &tooLong);
    if (!refusal.isEmpty()) {
        if (tooLong)
            BringMainWindowToFront();
        ShowMessage(refusal, kCaption);
        return;
    }
    m_strName = name;
    const QString question = QStringLiteral("”%1”はすでに存在します。上書きしますか？").arg(name);
    // Self needs a yes but no new row. OtherItem and FileOnly need a yes before registering, and
    // StaleItem and Free register without a question. Answering no returns to the name field.
    switch (target.kind) {
    case SaveAsTarget::Self:
        if (ShowMessage(question, kCaption, MB_YESNO) == IDYES) {
            m_request.Clear(); // a plain overwrite of the item
            EndDialog(IDOK);
        }
        return;
    case SaveAsTarget::OtherItem:
    case SaveAsTarget::FileOnly:
        if (ShowMessage(question, kCaption, MB_YESNO) == IDYES)
            Register(item, name, target);
        return;
    case SaveAsTarget::StaleItem:
    case SaveAsTarget::Free:
        Register(item, name, target);
        return;
    default:
        EndDialog(IDFAILED);
        return;
    }
}
