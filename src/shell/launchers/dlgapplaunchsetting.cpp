/*
 * Edits the launcher list in memory and shows it beside the ready-made entries not yet registered.
 * OnInitDialog fills m_registered and then m_offered, whose rows match the rows of the two list
 * widgets one for one; each change has to keep vector and widget in step. Choosing a row in either
 * list passes through ShowEntry, which fills the fields and sets m_nFlags, and clears the choice
 * in the other list. m_nFlags tells the later checks whether the fields describe an ordinary
 * program (0 or more) or a built-in or known destination (negative). OnOK hands m_registered to
 * the profile.
 */
#include "shell/launchers/dlgapplaunchsetting.h"

#include "platform/settings/profile.h"
#include "shell/office/officedetect.h"
#include "store/items/officeapps.h"
#include "store/system/userfolders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("アプリケーションの登録");

// Radio indices and the flags they stand for.
constexpr int kConvertFlags[4]{kConvertNone, kConvertBmp, kConvertMonoBmp, kConvertOcr};
// The order matches the radio buttons of the multi-file box, whose group ids index this table.
constexpr int kMultiFlags[3]{kLaunchOneFile, kLaunchPerFile, kLaunchAllFiles};

// Only the four conversion bits count: 0x204 leaves 0x200 and gives 1. No bit, or several at once,
// falls back to 0, no conversion.
int ConvertIndex(int flags)
{
    switch (flags & 0xF00) {
    case kConvertBmp:
        return 1;
    case kConvertMonoBmp:
        return 2;
    case kConvertOcr:
        return 3;
    default:
        return 0;
    }
}

// Looks at the bits 2, 4 and 8 alone: 0x108 leaves 8 and gives 2. Flags without a single clear
// mode, 0 among them, count as one start per file.
int MultiIndex(int flags)
{
    switch (flags & 0x0E) {
    case kLaunchOneFile:
        return 0;
    case kLaunchAllFiles:
        return 2;
    default:
        return 1;
    }
}

void CheckIndex(QButtonGroup* group, int index)
{
    if (index >= 0) {
        group->button(index)->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for the
    // loop. Afterwards checkedId() is -1, which FlagsFromGroups and OnBrowse test for.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}

} // namespace

CDlgAppLaunchSetting::CDlgAppLaunchSetting(QWidget* owner)
    : CDialogBase(owner)
    , m_strAppRegPath(g_ProgramDir + QStringLiteral("AppReg.dat"))
    , m_strOwnProgram(QCoreApplication::applicationFilePath())
{
    setObjectName(QStringLiteral("DlgAppLaunchSetting"));
    setWindowTitle(QStringLiteral("起動アプリケーションの設定"));
    m_chooseFile = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("登録ファイルの選択"),
            QStringLiteral("/usr/bin"), QStringLiteral("すべてのファイル (*)"));
    };

    m_regList = new QListWidget(this);
    SetDlgCtrlID(m_regList, 10042);
    m_offerList = new QListWidget(this);
    SetDlgCtrlID(m_offerList, 10043);
    m_text = new QLineEdit(this);
    SetDlgCtrlID(m_text, 10034);
    m_path = new QLineEdit(this);
    SetDlgCtrlID(m_path, 10033);

    // The position in the list serves twice: as the group id that indexes the flag tables, and as
    // the offset from the first control id. The conversion buttons thus get 10035 to 10038 and the
    // multi-file buttons 10039 to 10041.
    auto radios = [this](QGroupBox* box, int firstId, const QStringList& texts) {
        auto* group = new QButtonGroup(this);
        auto* layout = new QVBoxLayout(box);
        for (int i = 0; i < texts.size(); ++i) {
            auto* b = new QRadioButton(texts[i], box);
            SetDlgCtrlID(b, firstId + i);
            group->addButton(b, i);
            layout->addWidget(b);
        }
        return group;
    };
    auto* convertBox = new QGroupBox(QStringLiteral("画像の変換"), this);
    m_convert = radios(convertBox, 10035,
        {QStringLiteral("変換なし"), QStringLiteral("BMP画像にする"), QStringLiteral("白黒BMP画像にする"),
            QStringLiteral("OCR処理  テキストファイルにする")});
    // The OCR choice is kept for entries that carry it, never offered.
    m_convert->button(3)->hide();
    auto* multiBox = new QGroupBox(QStringLiteral("複数ファイルの起動"), this);
    m_multi = radios(multiBox, 10039,
        {QStringLiteral("不可"), QStringLiteral("複数回に分けて起動"), QStringLiteral("一度に起動可能")});
    m_convertBox = convertBox;
    m_multiBox = multiBox;

    auto button = [this](int id, const QString& text) {
        QPushButton* b = MakeButton(text, id);
        return b;
    };
    QPushButton* add = button(10046, QStringLiteral("追加"));
    QPushButton* update = button(10047, QStringLiteral("更新"));
    QPushButton* del = button(10045, QStringLiteral("削除"));
    QPushButton* browse = button(10044, QStringLiteral("参照..."));

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("メニュー登録リスト"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("メニュー未登録リスト"), this), 0, 1);
    lists->addWidget(m_regList, 1, 0);
    lists->addWidget(m_offerList, 1, 1);
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("メニュー名"), this), 0, 0);
    fields->addWidget(m_text, 0, 1, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("アプリケーション"), this), 1, 0);
    fields->addWidget(m_path, 1, 1);
    fields->addWidget(browse, 1, 2);
    auto* groups = new QHBoxLayout;
    groups->addWidget(convertBox);
    groups->addWidget(multiBox);
    auto* actions = new QHBoxLayout;
    actions->addWidget(add);
    actions->addWidget(update);
    actions->addWidget(del);
    actions->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(fields);
    layout->addLayout(groups);
    layout->addLayout(actions);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("終了"), QStringLiteral("キャンセル")));

    connect(add, &QPushButton::clicked, this, &CDlgAppLaunchSetting::OnAdd);
    connect(update, &QPushButton::clicked, this, &CDlgAppLaunchSetting::OnUpdate);
    connect(del, &QPushButton::clicked, this, &CDlgAppLaunchSetting::OnDelete);
    connect(browse, &QPushButton::clicked, this, &CDlgAppLaunchSetting::OnBrowse);
    // A choice is a selected entry; the focus alone marks an entry current
    // without choosing it.
    connect(m_regList, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> chosen = m_regList->selectedItems();
        if (!chosen.isEmpty())
            OnSelectRegistered(m_regList->row(chosen.first()));
    });
    connect(m_offerList, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> chosen = m_offerList->selectedItems();
        if (!chosen.isEmpty())
            OnSelectOffered(m_offerList->row(chosen.first()));
    });
    // These signals also fire when the code itself fills the fields, so whoever calls ShowEntry
    // must set the Add button after it.
    connect(m_text, &QLineEdit::textChanged, this, &CDlgAppLaunchSetting::UpdateAddButton);
    connect(m_path, &QLineEdit::textChanged, this, &CDlgAppLaunchSetting::UpdateAddButton);
}

bool CDlgAppLaunchSetting::OnInitDialog()
{
    // Read before FillOffered, which leaves out the entries whose text is already in m_registered.
    m_registered = ReadRegisteredLaunchers();
    {
        const QSignalBlocker block(m_regList);
        for (const LauncherEntry& e : m_registered)
            m_regList->addItem(e.text);
        m_regList->setCurrentRow(-1);
    }
    FillOffered();
    m_text->clear();
    m_path->clear();
    CheckIndex(m_convert, 0);
    CheckIndex(m_multi, 0);
    for (int id : {10046, 10047, 10045})
        GetDlgItem(id)->setEnabled(false);
    return true;
}

// Reads the file anew against the current m_registered, including changes not yet saved, and
// rebuilds the vector and the widget together.
void CDlgAppLaunchSetting::FillOffered()
{
    const QSignalBlocker block(m_offerList);
    m_offered = ReadAppRegDat(m_strAppRegPath, m_registered);
    m_offerList->clear();
    for (const LauncherEntry& e : m_offered)
        m_offerList->addItem(e.text);
    m_offerList->setCurrentRow(-1);
}

// The name field and the browse button stay usable in either state: browsing is how a built-in
// entry is turned into an ordinary program.
void CDlgAppLaunchSetting::EnableGroups(bool on)
{
    for (QButtonGroup* g : {m_convert, m_multi})
        for (QAbstractButton* b : g->buttons())
            b->setEnabled(on);
    m_path->setEnabled(on);
}

void CDlgAppLaunchSetting::ShowEntry(const LauncherEntry& entry)
{
    m_text->setText(entry.text);
    m_path->setText(entry.path);
    // Kept because the radio buttons cannot express a negative value; FlagsFromGroups returns it
    // unchanged when the entry is stored.
    m_nFlags = entry.flags;
    m_convertBox->setVisible(entry.flags != -5 && entry.flags != -3);
    m_multiBox->setVisible(entry.flags != -5 && entry.flags != -3);
    // A negative entry has no launch choices, so nothing is checked, and its path cannot be
    // edited.
    if (entry.flags < 0) {
        CheckIndex(m_convert, -1);
        CheckIndex(m_multi, -1);
        EnableGroups(false);
    } else {
        EnableGroups(true);
        CheckIndex(m_convert, ConvertIndex(entry.flags));
        CheckIndex(m_multi, MultiIndex(entry.flags));
    }
    if (entry.flags == -5)
        m_nPdfImageAnn = GetProfileInt(QStringLiteral("Browser"), QStringLiteral("AppRegPDFImageAnn"), 0);
}

// The buttons are set after ShowEntry, because filling the fields may just have enabled Add.
// Update and Delete work on the chosen row; Add comes back once a field is edited.
void CDlgAppLaunchSetting::OnSelectRegistered(int row)
{
    if (row < 0 || row >= int(m_registered.size()))
        return;
    ShowEntry(m_registered[size_t(row)]);
    GetDlgItem(10047)->setEnabled(true);
    GetDlgItem(10045)->setEnabled(true);
    GetDlgItem(10046)->setEnabled(false);
    const QSignalBlocker block(m_offerList);
    // OnAdd takes the current row here as the source of the new entry and removes it, so an old
    // choice must not linger.
    m_offerList->setCurrentRow(-1);
    m_offerList->clearSelection();
}

void CDlgAppLaunchSetting::OnSelectOffered(int row)
{
    if (row < 0 || row >= int(m_offered.size()))
        return;
    ShowEntry(m_offered[size_t(row)]);
    GetDlgItem(10047)->setEnabled(false);
    GetDlgItem(10045)->setEnabled(false);
    // Enabled outright, since a built-in entry may have an empty path, for which UpdateAddButton
    // would leave the button off.
    GetDlgItem(10046)->setEnabled(true);
    const QSignalBlocker block(m_regList);
    // OnUpdate and OnDelete act on this list's current row, so it must not keep pointing at an
    // entry no longer shown.
    m_regList->setCurrentRow(-1);
    m_regList->clearSelection();
}

void CDlgAppLaunchSetting::UpdateAddButton()
{
    GetDlgItem(10046)->setEnabled(!m_text->text().isEmpty() && !m_path->text().isEmpty());
}

// Joins one mode and one conversion: ids 2 and 1 give 8 + 0x200 = 0x208. A group with nothing
// checked counts as one start per file or no conversion, together 0x104. Other bits of a positive
// entry are not carried over.
int CDlgAppLaunchSetting::FlagsFromGroups() const
{
    if (m_nFlags < 0)
        return m_nFlags;
    const int multi = m_multi->checkedId();
    const int convert = m_convert->checkedId();
    return kMultiFlags[multi < 0 ? 1 : multi] + kConvertFlags[convert < 0 ? 0 : convert];
}

void CDlgAppLaunchSetting::Refuse(const QString& text)
{
    ShowMessage(text, kCaption, MB_OK);
}

bool CDlgAppLaunchSetting::CheckNameAndPath(QString* path, int ignoreRow, bool checkOwnProgram)
{
    const QString text = m_text->text();
    if (text.isEmpty()) {
        Refuse(QStringLiteral("文字が入力されていません。"));
        return false;
    }
    for (int i = 0; i < int(m_registered.size()); ++i) {
        // Names are compared exactly here, letter case included, unlike the filter for the offered
        // entries.
        if (i != ignoreRow && m_registered[size_t(i)].text == text) {
            Refuse(QStringLiteral("同名の項目が登録されています。"));
            return false;
        }
    }
    // Built-in and known destinations need no file, so *path keeps what the caller put there.
    if (m_nFlags < 0)
        return true;
    *path = m_path->text();
    if (path->isEmpty()) {
        Refuse(QStringLiteral("ファイル名が入力されていません。"));
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A bare name becomes the full path found on PATH, and that path is what gets stored. On
    // failure *path still holds the typed text for the message.
    const bool found = FindLauncherFile(path);
    QApplication::restoreOverrideCursor();
    if (!found) {
        Refuse(QStringLiteral("ファイルが見つかりません。\n") + *path);
        return false;
    }
    // Comes after the lookup so that a bare name is compared by the file it leads to.
    if (checkOwnProgram && IsSameProgram(*path, m_strOwnProgram)) {
        Refuse(QStringLiteral("オリンダは登録できません。"));
        return false;
    }
    return true;
}

bool CDlgAppLaunchSetting::CheckKnownApplication(int flags, QString* path)
{
    // Returns false in each case, so that "found || missing(...)" gives true silently or false
    // after the message.
    auto missing = [this](const char* product) {
        Refuse(QString::fromUtf8(product) + QStringLiteral(" を発見できませんでした。"));
        return false;
    };
    switch (flags) {
    case -9001:
        return FindOcrProgram(nullptr) != 0 || missing("Scrivano");
    case -9002:
        return FindCardovel(nullptr) != 0 || missing("Cardovel");
    // The one case that fills *path: the file is looked up by its bare name, and the path found is
    // stored with the entry.
    case -9003: {
        QString file = QStringLiteral("ZE_DUDE.EXE");
        if (!FindLauncherFile(&file))
            return missing("Ocuvard Hand");
        *path = file;
        return true;
    }
    case -11:
    case -9021:
        return !FindWordExecutable().isEmpty() || missing("Word");
    case -12:
    case -9022:
        return !FindExcelExecutable().isEmpty() || missing("Excel");
    case -9023:
        return !FindJxwExecutable().isEmpty() || missing("一太郎");
    case -13:
        return FindPdfFactory(nullptr) != 0 || missing("pdfFactory");
    case -14:
        return FindFinePrint(nullptr) != 0 || missing("FinePrint");
    // Flags without a search of their own, such as -1 or -5, are accepted as they are.
    default:
        return true;
    }
}

void CDlgAppLaunchSetting::OnAdd()
{
    if (int(m_registered.size()) >= kMaxLaunchers) {
        Refuse(QStringLiteral("登録可能数を超えます。\n登録をキャンセルします。"));
        return;
    }
    // Starts as the field's text, which a negative entry keeps unless CheckKnownApplication
    // replaces it.
    QString path = m_path->text();
    if (!CheckNameAndPath(&path, -1, true))
        return;
    if (m_nFlags < 0 && !CheckKnownApplication(m_nFlags, &path))
        return;
    const LauncherEntry entry{m_text->text(), path, FlagsFromGroups()};
    m_registered.push_back(entry);
    {
        const QSignalBlocker block(m_regList);
        m_regList->addItem(entry.text);
    }
    // A current row means that the entry came from the offered list, so it leaves that list; with
    // -1 the entry was typed in or browsed for.
    const int offered = m_offerList->currentRow();
    if (offered >= 0 && offered < int(m_offered.size())) {
        const QSignalBlocker block(m_offerList);
        m_offered.erase(m_offered.begin() + offered);
        // takeItem hands the item over to the caller, who has to delete it.
        delete m_offerList->takeItem(offered);
        m_offerList->setCurrentRow(-1);
    }
    // Done with signals on, so the new row is chosen like a click and the fields show the stored
    // entry, including a path that was looked up.
    m_regList->setCurrentRow(int(m_registered.size()) - 1);
    GetDlgItem(10046)->setEnabled(false);
    GetDlgItem(10047)->setEnabled(true);
    GetDlgItem(10045)->setEnabled(true);
}

void CDlgAppLaunchSetting::OnUpdate()
{
    const int row = m_regList->currentRow();
    if (row < 0 || row >= int(m_registered.size()))
        return;
    QString path = m_path->text();
    // Passing the row lets the entry keep its own name, while the name of another registered entry
    // is still refused.
    if (!CheckNameAndPath(&path, row, false))
        return;
    LauncherEntry& entry = m_registered[size_t(row)];
    entry = LauncherEntry{m_text->text(), path, FlagsFromGroups()};
    m_regList->item(row)->setText(entry.text);
    if (entry.flags == -5)
        WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("AppRegPDFImageAnn"), m_nPdfImageAnn);
}

void CDlgAppLaunchSetting::OnDelete()
{
    const int row = m_regList->currentRow();
    if (row < 0 || row >= int(m_registered.size()))
        return;
    if (ShowMessage(QStringLiteral("登録を削除します。\nよろしいですか？"), kCaption, MB_OKCANCEL) != IDOK)
        return;
    {
        // Removing the current item makes the list move to a neighbour; unblocked, that would load
        // the neighbour into the fields.
        const QSignalBlocker block(m_regList);
        m_registered.erase(m_registered.begin() + row);
        delete m_regList->takeItem(row);
        m_regList->setCurrentRow(-1);
    }
    m_text->clear();
    m_path->clear();
    // Without this, the next entry typed in would inherit the deleted one's negative flags and
    // skip the path check.
    m_nFlags = 0;
    m_convertBox->show();
    m_multiBox->show();
    EnableGroups(true);
    for (int id : {10046, 10047, 10045})
        GetDlgItem(id)->setEnabled(false);
    // Must follow the removal: an entry whose text is in "AppReg.dat" is offered again now that
    // the text is free.
    FillOffered();
}

void CDlgAppLaunchSetting::OnBrowse()
{
    const QString file = m_chooseFile ? m_chooseFile(this) : QString();
    if (file.isEmpty())
        return;
    m_path->setText(file);
    // A chosen file makes the entry an ordinary program, whatever was shown before, so the hidden
    // or disabled choices come back.
    m_nFlags = 0;
    m_convertBox->show();
    m_multiBox->show();
    EnableGroups(true);
    // Nothing is checked after a negative entry, so defaults fill in: no conversion and one start
    // per file. The choices of an ordinary entry stay as they were.
    if (m_convert->checkedId() < 0)
        CheckIndex(m_convert, 0);
    if (m_multi->checkedId() < 0)
        CheckIndex(m_multi, 1);
    // Called directly because choosing the path already in the field sends no textChanged.
    UpdateAddButton();
    m_text->setFocus();
    m_text->selectAll();
}

void CDlgAppLaunchSetting::OnOK()
{
    // Only entries taken over with Add or Update are in this list; text still standing in the
    // fields is not saved.
    WriteRegisteredLaunchers(m_registered);
    EndDialog(IDOK);
}
