/*
 * Builds the export dialog on Qt's widget file dialog and leaves the user's choices in public
 * fields. The caller sets these fields before the dialog opens; OnInitDialog arranges the added
 * controls and loads them. A new format refills the depths, changes the name's extension and
 * enables what fits. UpdateControls first saves the controls into the fields, so the fields must
 * be loaded into the controls before it runs. OK, "スキップ" and "一括保存" all close with IDOK and differ
 * in m_nResult: 0, -1 and -2. Only OK checks the name.
 */
#include "output/export/dlgexport2.h"

#include "output/export/exporttarget.h"
#include "platform/imaging/formattables.h"
#include "platform/ui/filedialogcolumns.h"
#include "platform/ui/messagebox.h"
#include "store/items/debugcommands.h"
#include "store/services/mainframe.h"
#include "store/system/mbstring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

const QString CDlgExport2::kCaption = QStringLiteral("エクスポート");

namespace {

// Format ids whose files may hold several pages.
bool IsMultiPageCode(int code)
{
    // 0, the id of "(同一形式)", is not in the list, so OnFormatChanged disables the multi-page box
    // for that entry.
    static const int codes[]{1, 3, 11, 17, 22, 24, 25, 27, 28, 29, 85, 86, 87, 88, 93, 94, 95};
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

QLabel* MakeLabel(const QString& text, int id, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    CDialogT<QFileDialog>::SetDlgCtrlID(label, id);
    return label;
}

} // namespace

CDlgExport2::CDlgExport2(const QString& fileName, QWidget* owner)
    : CDialogT<QFileDialog>(owner)
{
    // Our own dialog, so that the template's controls sit in it and the checks
    // of the name run before it closes.
    setOption(QFileDialog::DontUseNativeDialog, true);
    // Qt's question about overwriting is off because OnFileNameOK refuses an existing name
    // outright.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setWindowTitle(kCaption);
    const QFileInfo suggested(fileName);
    if (!fileName.isEmpty()) {
        // A suggested folder that does not exist is passed over, but its file name is still
        // offered.
        if (suggested.dir().exists())
            setDirectory(suggested.absolutePath());
        selectFile(suggested.fileName());
    }
    // This is an object name inside Qt's own dialog, found only because the native dialog is off.
    // It may yield null, so each use of m_nameEdit tests for that.
    m_nameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    FitFileDialogColumns(*this);

    m_format = new QComboBox(this);
    SetDlgCtrlID(m_format, IDC_EXPORT_FORMAT);
    m_depth = new QComboBox(this);
    SetDlgCtrlID(m_depth, IDC_EXPORT_DEPTH);
    m_compression = new QSlider(Qt::Horizontal, this);
    SetDlgCtrlID(m_compression, IDC_EXPORT_COMPRESSION);
    m_compression->setTickPosition(QSlider::TicksBelow);
    m_compression->setTickInterval(1);
    // There are 27 positions, 0 to 26; the label beside them counts from 1.
    m_compression->setRange(0, 26);
    m_compression->setSingleStep(1);
    m_compression->setPageStep(1);
    m_position = MakeLabel(QStringLiteral("(1/27)"), IDC_EXPORT_POSITION_LABEL, this);
    m_low = MakeLabel(QStringLiteral("低"), IDC_EXPORT_LOW_LABEL, this);
    m_high = MakeLabel(QStringLiteral("高"), IDC_EXPORT_HIGH_LABEL, this);
    m_compressionLabel = MakeLabel(QStringLiteral("圧縮率"), IDC_EXPORT_COMPRESSION_LABEL, this);
    m_longSideLabel = MakeLabel(QStringLiteral("長辺の長さ"), IDC_EXPORT_LONG_SIDE_LABEL, this);
    m_longSide = new QLineEdit(this);
    SetDlgCtrlID(m_longSide, IDC_EXPORT_LONG_SIDE);
    m_pixelLabel = MakeLabel(QStringLiteral("ピクセル"), IDC_EXPORT_PIXEL_LABEL, this);
    m_annotation = new QCheckBox(QStringLiteral("アノテーションを付ける"), this);
    SetDlgCtrlID(m_annotation, IDC_EXPORT_ANNOTATION);
    m_multiPage = new QCheckBox(QStringLiteral("マルチページファイルにして出力する"), this);
    SetDlgCtrlID(m_multiPage, IDC_EXPORT_MULTIPAGE);

    // activated and textEdited come only from the user, not from setCurrentIndex() or setText(),
    // so code that selects a format must call OnFormatChanged itself. valueChanged also follows
    // setValue().
    connect(m_format, &QComboBox::activated, this, [this] { OnFormatChanged(); });
    connect(m_compression, &QSlider::valueChanged, this, [this](int p) { OnCompressionChanged(p); });
    connect(m_longSide, &QLineEdit::textEdited, this, [this] { OnLongSideChanged(); });
}

CDlgExport2::~CDlgExport2() = default;

bool CDlgExport2::OnInitDialog()
{
    // The template's controls take the place of the file type row, in rows
    // under the name row; "一括保存", Cancel and "スキップ" stand under OK.
    if (auto* typeLabel = findChild<QLabel*>(QStringLiteral("fileTypeLabel")))
        typeLabel->hide();
    if (auto* typeCombo = findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        typeCombo->hide();
    auto* grid = qobject_cast<QGridLayout*>(layout());
    auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    // The widgets are added only once; a further call just loads the values again.
    if (grid && !m_bArranged) {
        // New rows start below the grid's last one. With a grid of 4 rows, the seven added here
        // are rows 4 to 10.
        int row = grid->rowCount();
        grid->addWidget(MakeLabel(QStringLiteral("ファイル形式"), IDC_EXPORT_FORMAT_LABEL, this), row, 0);
        grid->addWidget(m_format, row++, 1);
        grid->addWidget(MakeLabel(QStringLiteral("色数"), IDC_EXPORT_DEPTH_LABEL, this), row, 0);
        grid->addWidget(m_depth, row++, 1);
        grid->addWidget(m_compressionLabel, row, 0);
        grid->addWidget(m_compression, row++, 1);
        // The position under the label; "低" and "高" under the slider's ends.
        grid->addWidget(m_position, row, 0);
        auto* ends = new QHBoxLayout;
        ends->addWidget(m_low);
        ends->addStretch();
        ends->addWidget(m_high);
        grid->addLayout(ends, row++, 1);
        grid->addWidget(MakeLabel(QStringLiteral("画像サイズ"), IDC_EXPORT_SIZE_LABEL, this), row, 0);
        auto* size = new QHBoxLayout;
        size->addWidget(m_longSideLabel);
        size->addWidget(m_longSide);
        size->addWidget(m_pixelLabel);
        size->addStretch();
        grid->addLayout(size, row++, 1);
        grid->addWidget(m_annotation, row++, 1);
        grid->addWidget(m_multiPage, row++, 1);

        auto* buttons = new QVBoxLayout;
        auto* saveAll = new QPushButton(QStringLiteral("一括保存"), this);
        SetDlgCtrlID(saveAll, IDC_EXPORT_SAVE_ALL);
        connect(saveAll, &QPushButton::clicked, this, [this] { OnSaveAll(); });
        buttons->addWidget(saveAll);
        if (box) {
            if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) {
                // removeButton() leaves the button without a parent and outside the box's signals,
                // so it needs a new owner and its own connection to OnCancel.
                box->removeButton(cancel);
                cancel->setParent(this);
                SetDlgCtrlID(cancel, IDCANCEL);
                connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
                buttons->addWidget(cancel);
            }
        }
        auto* skip = new QPushButton(QStringLiteral("スキップ"), this);
        SetDlgCtrlID(skip, IDC_EXPORT_SKIP);
        connect(skip, &QPushButton::clicked, this, [this] { OnSkip(); });
        buttons->addWidget(skip);
        buttons->addStretch();
        // The button column starts beside the first added row and spans all seven: with 11 rows
        // now in the grid, 11 - 7 = 4.
        grid->addLayout(buttons, grid->rowCount() - 7, 2, 7, 1);
    }

    if (auto* skip = GetDlgItem(IDC_EXPORT_SKIP))
        skip->setEnabled(m_bSkipEnabled != 0);
    // The check boxes must be loaded before OnFormatChanged below: it ends in
    // ExchangeControls(true), which would otherwise overwrite the caller's m_bAnnotation and
    // m_bMultiPage with the unchecked boxes.
    ExchangeControls(false);
    m_multiPage->setVisible(m_nMode == 2);

    FillFormatList();
    // The entry is searched by its id because sorting moves the rows. An id that is not in the
    // list falls back to row 0.
    int select = m_format->findData(m_nFormat);
    m_format->setCurrentIndex(select < 0 ? 0 : select);
    OnFormatChanged();
    // This has to follow OnFormatChanged, which fills the depth list for the format. With format 0
    // or depth -1 the selection made by that fill stays.
    if (m_nFormat != 0 && m_nDepth != -1) {
        const int depth = m_depth->findData(m_nDepth);
        m_depth->setCurrentIndex(depth < 0 ? 0 : depth);
    }
    {
        // Without the blocker, valueChanged would put the clamped value into m_nCompression. A
        // caller's -1 shows as position 0 but stays -1 until the slider moves or the choices are
        // accepted.
        const QSignalBlocker block(m_compression);
        m_compression->setValue(std::clamp(m_nCompression, 0, 26));
    }
    // -1 stands for no new long side and shows as an empty edit.
    m_longSide->setText(m_nLongSide == -1 ? QString() : QString::number(m_nLongSide));
    m_bInCheck = false;
    UpdateControls();
    m_bArranged = true;
    return true;
}

// With save, copies the controls into the fields, otherwise the fields into the controls.
// m_nFormatSel and m_nDepthSel are row numbers, not ids, and -1 leaves a combo as it is. The path
// goes only one way: loading does not touch the name edit.
void CDlgExport2::ExchangeControls(bool save)
{
    if (save) {
        m_nDepthSel = m_depth->currentIndex();
        m_nFormatSel = m_format->currentIndex();
        m_bAnnotation = m_annotation->isChecked() ? 1 : 0;
        m_bMultiPage = m_multiPage->isChecked() ? 1 : 0;
        m_strPath = CurrentPath();
    } else {
        if (m_nDepthSel >= 0)
            m_depth->setCurrentIndex(m_nDepthSel);
        if (m_nFormatSel >= 0)
            m_format->setCurrentIndex(m_nFormatSel);
        m_annotation->setChecked(m_bAnnotation != 0);
        m_multiPage->setChecked(m_bMultiPage != 0);
    }
}

void CDlgExport2::FillFormatList()
{
    m_format->clear();
    m_format->addItem(QStringLiteral("(同一形式)"), 0);
    // In mode 3 the same format is the only choice. The disabled annotation box also makes
    // OnFileNameOK store 0 for it.
    if (m_nMode == 3) {
        m_format->setEnabled(false);
        m_annotation->setEnabled(false);
        return;
    }
    FillCommonFormatCombo(m_format);
    m_format->model()->sort(0);
}

// Reached through OnDebugClick. It offers the entries of FillAllFormatCombo in place of the common
// ones and, unlike FillFormatList, leaves the annotation box alone.
void CDlgExport2::FillAllFormatList()
{
    m_format->clear();
    m_format->addItem(QStringLiteral("(同一形式)"), 0);
    if (m_nMode == 3) {
        m_format->setEnabled(false);
        return;
    }
    FillAllFormatCombo(m_format);
    m_format->model()->sort(0);
}

// Serves the format and the depth combo alike. A combo with no current entry gives 0, which as a
// format means "(同一形式)".
int CDlgExport2::SelectedCode(QComboBox* combo) const
{
    const QVariant data = combo->currentData();
    return data.isValid() ? data.toInt() : 0;
}

QString CDlgExport2::FormatExtension(int code) const
{
    return code == 0 ? m_strDefaultExt : GetFileFormatExt(short(code), m_strDefaultExt);
}

QString CDlgExport2::FileNameText() const
{
    return m_nameEdit ? m_nameEdit->text() : QString();
}

// An empty name stays empty, so that the target check can ask for one instead of seeing the
// folder. The slash is added only where it is lacking: "a.png" in "/" gives "/a.png", in "/tmp" it
// gives "/tmp/a.png".
QString CDlgExport2::CurrentPath() const
{
    const QString text = FileNameText();
    if (text.isEmpty() || text.startsWith(QLatin1Char('/')))
        return text;
    QString dir = directory().absolutePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + text;
}

void CDlgExport2::ReplaceExtension(const QString& ext)
{
    if (!m_nameEdit || ext.isEmpty())
        return;
    QString name = m_nameEdit->text();
    if (name.isEmpty() || name.endsWith(QLatin1Char('/')))
        return;
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the last slash starts an extension. In "dir.v1/photo" the dot is at 3 and
    // the slash at 6, so "jpg" gives "dir.v1/photo.jpg"; "a.b.tif" becomes "a.b.jpg".
    if (dot > slash)
        name.truncate(dot);
    m_nameEdit->setText(name + QLatin1Char('.') + ext);
}

void CDlgExport2::OnFormatChanged()
{
    const int code = SelectedCode(m_format);
    quint32 mask = 0;
    int quality = 0;
    // Format 0 keeps mask and quality at 0. For other ids a nonzero return from
    // GetFormatColorDepths means that the format is unknown.
    if (code != 0) {
        // A format the table does not know stores 24 bits only.
        if (GetFormatColorDepths(short(code), &mask))
            mask = 1u << 9;
        quality = FormatHasQuality(short(code));
    }
    FillDepthAndCompressionCombos(m_depth, nullptr, mask, quality);
    m_multiPage->setEnabled(IsMultiPageCode(code));
    ReplaceExtension(FormatExtension(code));
    UpdateControls();
}

void CDlgExport2::UpdateControls()
{
    ExchangeControls(true);
    const int position = m_compression->value();
    // The number is padded to two places: position 0 reads "( 1/27)" and position 26 "(27/27)".
    m_position->setText(QStringLiteral("(%1/27)").arg(position + 1, 2, 10, QLatin1Char(' ')));
    // These tests go by row in the sorted list, not by format id, so other entries or another sort
    // order change which format enables the slider.
    const bool jpeg = m_format->currentIndex() == 1;
    for (QWidget* w : {static_cast<QWidget*>(m_compression), static_cast<QWidget*>(m_low),
             static_cast<QWidget*>(m_high), static_cast<QWidget*>(m_position)})
        w->setEnabled(jpeg);
    const bool resize = m_format->currentIndex() > 0;
    for (QWidget* w : {static_cast<QWidget*>(m_longSideLabel), static_cast<QWidget*>(m_longSide),
             static_cast<QWidget*>(m_pixelLabel)})
        w->setEnabled(resize);
}

void CDlgExport2::OnCompressionChanged(int position)
{
    m_nCompression = std::clamp(position, m_compression->minimum(), m_compression->maximum());
    UpdateControls();
}

void CDlgExport2::OnLongSideChanged()
{
    if (m_bInCheck)
        return;
    // The flag keeps a nested call out while ValidateNumberEdit works on the edit. Its verdict is
    // not used here; OnFileNameOK tests the range again.
    m_bInCheck = true;
    int value = m_nLongSide;
    (void)ValidateNumberEdit(m_longSide, 5000, 1, &value);
    m_nLongSide = value;
    m_bInCheck = false;
}

void CDlgExport2::OnSkip()
{
    // The format, depth and compression chosen in the controls are not stored on this way out, and
    // no path is checked.
    m_nResult = -1;
    EndDialog(IDOK);
}

void CDlgExport2::OnSaveAll()
{
    ExchangeControls(true);
    m_nFormat = SelectedCode(m_format);
    m_nDepth = SelectedCode(m_depth);
    m_nCompression = m_compression->value();
    // The batch extension follows the chosen format; for "(同一形式)" it is the caller's
    // m_strDefaultExt.
    m_strBatchExt = FormatExtension(m_nFormat);
    MainFrame().Settings().ExportComp = m_nCompression;
    m_nResult = -2;
    EndDialog(IDOK);
}

// Always returns false, so that a check can show its message and fail in one statement.
bool CDlgExport2::Refuse(const QString& text)
{
    ShowMessage(text, kCaption, MB_OK);
    return false;
}

bool CDlgExport2::OnFileNameOK()
{
    ExchangeControls(true);
    // -1 passes as no new size; otherwise both ends, 1 and 5000, are allowed.
    if (m_nLongSide != -1 && (m_nLongSide < 1 || m_nLongSide > 5000))
        return Refuse(QStringLiteral("長辺の長さを”1～5000”の間で指定してください。"));
    const QString path = m_strPath;
    const QString refusal = ExportTargetRefusal(path);
    if (!refusal.isEmpty())
        return Refuse(refusal);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);

    // The ids are stored only after the path has passed, so a refusal up to here leaves the
    // caller's m_nFormat and m_nDepth as they were.
    m_nFormat = SelectedCode(m_format);
    m_nDepth = SelectedCode(m_depth);
    // A box can be checked and disabled at once, for instance after a change of format. A disabled
    // one counts as off, and ExchangeControls(false) then shows that in the control.
    if (!m_annotation->isEnabled())
        m_bAnnotation = 0;
    if (!m_multiPage->isEnabled())
        m_bMultiPage = 0;
    ExchangeControls(false);
    // Any dot in the name counts as an extension and is kept, even if it does not match the
    // format. "/a/photo" with the extension "jpg" becomes "/a/photo.jpg"; slash still fits, since
    // only the end has grown.
    if (!name.contains(QLatin1Char('.'))) {
        const QString ext = FormatExtension(m_nFormat);
        if (!ext.isEmpty()) {
            m_strPath = path + QLatin1Char('.') + ext;
            if (m_nameEdit)
                m_nameEdit->setText(m_strPath.mid(slash + 1));
            // The name with its extension is checked once more: it may be taken.
            if (QFileInfo::exists(m_strPath))
                return Refuse(
                    QStringLiteral("入力されたファイル名はすでに存在します。\n入力し直して下さい。"));
        }
    }
    m_nCompression = m_compression->value();
    MainFrame().Settings().ExportComp = m_nCompression;
    return true;
}

void CDlgExport2::OnOK()
{
    // A folder typed into the name opens it, as the file dialog does.
    const QString path = CurrentPath();
    // The dialog stays open here and m_nResult is untouched. An empty name is left to
    // OnFileNameOK, which refuses it with a message.
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
        setDirectory(path);
        if (m_nameEdit)
            m_nameEdit->clear();
        return;
    }
    if (!OnFileNameOK())
        return;
    m_nResult = 0;
    EndDialog(IDOK);
}

// Returns true when the click was the gesture and has been used up; the mouse handlers pass other
// clicks on to the base class. A double click and a single press are tested by different
// functions.
bool CDlgExport2::OnDebugClick(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton)
        return false;
    const unsigned state = MouseKeyState(*event);
    const bool gesture
        = event->type() == QEvent::MouseButtonDblClick ? IsDebugClick(state) : IsDebugClickAlt(state);
    if (!gesture)
        return false;
    FillAllFormatList();
    // Refilling drops the old selection, so depths, extension and enabled controls are brought in
    // line with row 0 by hand.
    m_format->setCurrentIndex(0);
    OnFormatChanged();
    return true;
}

void CDlgExport2::mousePressEvent(QMouseEvent* event)
{
    if (!OnDebugClick(event))
        CDialogT<QFileDialog>::mousePressEvent(event);
}

void CDlgExport2::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!OnDebugClick(event))
        CDialogT<QFileDialog>::mouseDoubleClickEvent(event);
}
