/*
 * Builds the dialog that lists an album's or folder's place, sizes and counts, and turns the
 * caller's raw figures into the texts shown. The constructor only creates the controls, with
 * placeholder texts. The caller then sets the path, node kind, mode and figures, and OnInitDialog
 * picks the wording, formats the numbers into the string members and has UpdateData copy those
 * into the controls. Figures changed after that stay unseen until OnInitDialog runs again.
 */
#include "albumtree/dialogs/dlgalbumproperty.h"

#include "albumtree/model/desktoptreectrl.h"
#include "store/records/records.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLabel* fixedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLabel* valueLabel(int id, const QString& placeholder, QWidget* parent)
{
    auto* label = new QLabel(placeholder, parent);
    CDialogBase::SetDlgCtrlID(label, id);
    // Left at its default, QLabel would render text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

const QString kDash = QStringLiteral("―");

} // namespace

QString FormatThousands(qint64 value)
{
    // The magnitude as unsigned, so that the most negative value has digits too.
    const bool negative = value < 0;
    // Unsigned subtraction wraps modulo 2^64, so -1234 gives 1234 and the lowest qint64 gives
    // 9223372036854775808, which a signed negation could not hold.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    const QString digits = QString::number(magnitude);
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes in when the digits still to come, this one included, form whole groups
        // of three: 1234567 gets one at i = 1 (6 left) and at i = 4 (3 left). The test on i keeps
        // 123 from becoming ",123".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u',';
        out += digits.at(i);
    }
    return negative ? u'-' + out : out;
}

QString FormatAlbumSize(qint64 bytes)
{
    const QString exact = FormatThousands(bytes);
    struct Unit {
        qint64 size;
        const char* name;
    };
    // The order matters, since the loop returns at the first unit that fits: 1536 skips GB and MB
    // and gives "1.50 KB (1,536 バイト)". The unit is chosen before rounding, so 1048575 shows as
    // "1024.00 KB". Counts below 1024, negative ones included, reach the plain return.
    static const Unit units[] = {{1073741824, "GB"}, {1048576, "MB"}, {1024, "KB"}};
    for (const Unit& u : units)
        if (bytes >= u.size)
            return QString::asprintf("%.2f ", double(bytes) / double(u.size)) + QLatin1String(u.name)
                + QStringLiteral(" (") + exact + QStringLiteral(" バイト)");
    return exact + QStringLiteral(" バイト");
}

CDlgAlbumProperty::CDlgAlbumProperty(QWidget* owner)
    : CDialogBase(owner)
    , m_message(valueLabel(IDC_MESSAGE, QStringLiteral("１行メッセージ"), this))
    , m_place(new QLineEdit(this))
    , m_dataSize(valueLabel(IDC_DATA_SIZE, QStringLiteral("ファイルサイズ"), this))
    , m_dbSize(valueLabel(IDC_DB_SIZE, QStringLiteral("DBサイズ"), this))
    , m_totalLabel(fixedLabel(QStringLiteral("CD出力サイズ："), this))
    , m_totalSize(valueLabel(IDC_TOTAL_SIZE, QStringLiteral("CD出力サイズ"), this))
    , m_originalSize(valueLabel(IDC_ORIGINAL_SIZE, QStringLiteral("バックアップサイズ"), this))
    , m_itemCount(valueLabel(IDC_ITEM_COUNT, QStringLiteral("データ数"), this))
    , m_folderCount(valueLabel(IDC_FOLDER_COUNT, QStringLiteral("サブフォルダ数"), this))
    , m_cdNote(new QLabel(this))
{
    setWindowTitle(QStringLiteral("アルバムプロパティ"));
    SetDlgCtrlID(m_place, IDC_PLACE);
    SetDlgCtrlID(m_totalLabel, IDC_TOTAL_LABEL);
    SetDlgCtrlID(m_cdNote, IDC_CD_NOTE);
    m_place->setReadOnly(true);
    m_place->setMinimumWidth(320);
    m_cdNote->setWordWrap(true);
    m_cdNote->hide();

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    int row = 0;
    // Captures row by reference, so the order of the calls is the order of the rows on screen.
    auto addRow = [&](QWidget* label, QWidget* value) {
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    };
    addRow(fixedLabel(QStringLiteral("場所："), this), m_place);
    addRow(fixedLabel(QStringLiteral("データサイズ："), this), m_dataSize);
    addRow(fixedLabel(QStringLiteral("データベースサイズ："), this), m_dbSize);
    // This label is a member, unlike its neighbours, because its text depends on the mode.
    addRow(m_totalLabel, m_totalSize);
    // The label of the kept first versions stands on two lines.
    auto* originalLabel = new QWidget(this);
    auto* originalLines = new QVBoxLayout(originalLabel);
    // Without margins the nested label lines up with the single-line labels of the other rows.
    originalLines->setContentsMargins(0, 0, 0, 0);
    originalLines->setSpacing(0);
    originalLines->addWidget(fixedLabel(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの    ："), originalLabel));
    originalLines->addWidget(fixedLabel(QStringLiteral("ｵﾘｼﾞﾅﾙﾃﾞｰﾀｻｲｽﾞ"), originalLabel));
    addRow(originalLabel, m_originalSize);
    addRow(fixedLabel(QStringLiteral("データ数："), this), m_itemCount);
    addRow(fixedLabel(QStringLiteral("サブフォルダ数："), this), m_folderCount);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Both button pointers are unset until here.
    m_output = MakeButton(QStringLiteral("出力"), IDOK);
    m_close = MakeButton(QStringLiteral("ｷｬﾝｾﾙ"), IDCANCEL);
    buttons->addWidget(m_output);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addSpacing(6);
    layout->addLayout(grid);
    layout->addWidget(m_cdNote);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // Keeps the window at its layout's size hint, so it follows when OnInitDialog shows or hides
    // the note, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool CDlgAlbumProperty::OnInitDialog()
{
    // Affects only the wording of mode 0; any other mode always speaks of an album.
    const bool albumNode = m_nNodeKind == NK_LOCAL_ALBUM || m_nNodeKind == NK_REMOVABLE_ALBUM;
    if (m_nMode == 0) {
        setWindowTitle(
            albumNode ? QStringLiteral("アルバムのプロパティ") : QStringLiteral("フォルダのプロパティ"));
        m_strMessage = albumNode ? QStringLiteral("アルバムの情報は以下の通りです。")
                                 : QStringLiteral("フォルダの情報は以下の通りです。");
        m_strTotalLabel = QStringLiteral("合計サイズ：");
        m_output->hide();
        m_close->setText(QStringLiteral("閉じる"));
        m_close->setDefault(true);
        m_cdNote->hide();
    } else {
        setWindowTitle(QStringLiteral("アルバムのプロパティ"));
        m_strMessage = QStringLiteral("CD/DVD出力情報は以下の通りです。");
        m_strTotalLabel = QStringLiteral("CD/DVD出力サイズ：");
        m_output->setText(QStringLiteral("CD/DVD出力"));
        m_output->show();
        m_close->setText(QStringLiteral("ｷｬﾝｾﾙ"));
        m_cdNote->setText(QStringLiteral("※リムーバブルアルバムCD/DVD作成は分割出力できません。\n"
                                         "　出力サイズを確認してからCD/DVDに出力してください。"));
        // The palette is copied, changed in one role and set back, which leaves the label's other
        // colours as they were.
        QPalette blue = m_cdNote->palette();
        blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
        m_cdNote->setPalette(blue);
        m_cdNote->show();
    }

    m_strPlace = CDesktopTreeCtrl::LocalAlbumLabel(m_strAlbumPath);
    m_strItemCount = QStringLiteral("%1個").arg(m_nItemCount);
    m_strFolderCount = QStringLiteral("%1個").arg(m_nFolderCount);
    m_strDataSize = FormatAlbumSize(m_nDataSize);
    // The database and the kept first versions belong to the whole album.
    const bool folderNode = m_nNodeKind == NK_LOCAL_FOLDER || m_nNodeKind == NK_REMOVABLE_FOLDER;
    m_strDBSize = folderNode ? kDash : FormatAlbumSize(m_nDBSize);
    // Data plus database only; the kept first versions are not counted in. With 3000 and 1096
    // bytes it reads "4.00 KB (4,096 バイト)". A folder gets a dash, because its own data and the
    // whole album's database make no meaningful sum.
    m_strTotalSize = folderNode ? kDash : FormatAlbumSize(m_nDataSize + m_nDBSize);
    m_strOriginalSize = folderNode ? kDash : FormatAlbumSize(m_nOriginalSize);
    UpdateData(false);
    return true;
}

void CDlgAlbumProperty::UpdateData(bool saveAndValidate)
{
    struct Pair {
        QString* text;
        QLabel* label;
    };
    // One table serves both directions, so a new label text needs its pair here to reach the
    // screen. The place is handled apart because its control is a QLineEdit.
    const Pair pairs[] = {{&m_strMessage, m_message}, {&m_strDataSize, m_dataSize}, {&m_strDBSize, m_dbSize},
        {&m_strTotalLabel, m_totalLabel}, {&m_strTotalSize, m_totalSize},
        {&m_strOriginalSize, m_originalSize}, {&m_strItemCount, m_itemCount},
        {&m_strFolderCount, m_folderCount}};
    for (const Pair& p : pairs) {
        // Saving moves texts only and never parses them back into the numeric members. Before
        // OnInitDialog it would fetch the constructor's placeholders.
        if (saveAndValidate)
            *p.text = p.label->text();
        else
            p.label->setText(*p.text);
    }
    if (saveAndValidate)
        m_strPlace = m_place->text();
    else
        m_place->setText(m_strPlace);
}
