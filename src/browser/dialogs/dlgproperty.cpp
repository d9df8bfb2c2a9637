/*
 * Shows an item's properties and lets the user change its creator, shot date and comment. The
 * caller fills the string members, OnInitDialog loads them into the controls, and OnOK reads them
 * back, closing only if the date and time pass the check. The Exif button works on the comment box
 * in between, joining the prepared Exif text to whatever has been typed. Texts limited in bytes
 * are counted in CP932, both while typing and when the program sets them.
 */
#include "browser/dialogs/dlgproperty.h"

#include "browser/dialogs/itempreview.h"
#include "browser/dialogs/shotdatecheck.h"
#include "platform/text/cp932.h"
#include "shell/controls/bytelimitedtextedit.h"
#include "shell/controls/bytelimitvalidator.h"
#include "shell/controls/thumbicons.h"
#include "store/services/mainframe.h"

#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("登録情報の変更");
const QString kCommentTooLong = QStringLiteral(
    "コメントの文字数が多すぎます。\n半角250文字、全角125文字までです。\nオーバーした文字は切り捨てます。");

QLabel* Caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

CDlgProperty::CDlgProperty(QWidget* owner)
    : CDialogBase(owner)
    , m_imageSize(new QLabel(this))
    , m_format(new QLabel(this))
    , m_colors(new QLabel(this))
    , m_comment(new CByteLimitedTextEdit(kCommentLimit, this))
    , m_exif(new QPlainTextEdit(this))
    , m_previewArea(new QFrame(this))
{
    setWindowTitle(QStringLiteral("プロパティ"));
    SetDlgCtrlID(m_imageSize, IDC_IMAGE_SIZE);
    SetDlgCtrlID(m_format, IDC_FORMAT);
    SetDlgCtrlID(m_colors, IDC_COLORS);
    SetDlgCtrlID(m_comment, IDC_COMMENT);
    SetDlgCtrlID(m_exif, IDC_EXIF);
    SetDlgCtrlID(m_previewArea, IDC_PREVIEW_AREA);
    m_creator = MakeEdit(IDC_CREATOR, kCreatorLimit, false);
    // A limit of 0 means no validator; this box and the two resolution boxes are read-only, so
    // there is no typing to limit.
    m_fileName = MakeEdit(IDC_FILE_NAME, 0, true);
    m_xres = MakeEdit(IDC_XRES, 0, true);
    m_yres = MakeEdit(IDC_YRES, 0, true);
    m_year = MakeEdit(IDC_YEAR, 4, false);
    m_month = MakeEdit(IDC_MONTH, 2, false);
    m_day = MakeEdit(IDC_DAY, 2, false);
    m_hour = MakeEdit(IDC_HOUR, 2, false);
    m_minute = MakeEdit(IDC_MINUTE, 2, false);
    m_second = MakeEdit(IDC_SECOND, 2, false);
    for (QLineEdit* e : {m_xres, m_yres, m_year, m_month, m_day, m_hour, m_minute, m_second}) {
        e->setAlignment(Qt::AlignRight);
        // Wide enough for five digits in the current font, plus 10 pixels for the frame and
        // margins.
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 10);
    }
    m_exif->setReadOnly(true);
    m_exif->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_comment->setFixedHeight(64);
    m_exif->setMinimumHeight(120);
    m_previewArea->setFixedSize(160, 120);
    static_cast<QFrame*>(m_previewArea)->setFrameShape(QFrame::StyledPanel);

    // The favourite marks the item carries: hidden until the dialog opens.
    auto* tags = new QHBoxLayout;
    for (int k = 0; k < 6; ++k) {
        auto* icon = new QLabel(this);
        SetDlgCtrlID(icon, IDC_TAG_ICON_FIRST + k);
        QPixmap pm(13, 13);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        DrawTagMark(&p, k, QPoint(0, 0));
        // The painter has to let go of the pixmap before the label takes its copy; the pixmap
        // should not be shared while it is still being painted on.
        p.end();
        icon->setPixmap(pm);
        icon->hide();
        auto* label = new QLabel(this);
        SetDlgCtrlID(label, IDC_TAG_LABEL_FIRST + k);
        label->hide();
        m_tagIcons[size_t(k)] = icon;
        m_tagLabels[size_t(k)] = label;
        tags->addWidget(icon);
        tags->addWidget(label);
    }
    tags->addStretch(1);

    auto* facts = new QGridLayout;
    facts->addWidget(Caption(QStringLiteral("サイズ:"), this), 0, 0);
    facts->addWidget(m_imageSize, 0, 1, 1, 4);
    facts->addWidget(Caption(QStringLiteral("形式:"), this), 1, 0);
    facts->addWidget(m_format, 1, 1, 1, 4);
    facts->addWidget(Caption(QStringLiteral("色数:"), this), 2, 0);
    facts->addWidget(m_colors, 2, 1, 1, 4);
    facts->addWidget(Caption(QStringLiteral("解像度:"), this), 3, 0);
    auto* res = new QHBoxLayout;
    res->addWidget(new QLabel(QStringLiteral("横"), this));
    res->addWidget(m_xres);
    res->addWidget(new QLabel(QStringLiteral("縦"), this));
    res->addWidget(m_yres);
    res->addWidget(new QLabel(QStringLiteral("dpi"), this));
    res->addStretch(1);
    facts->addLayout(res, 3, 1, 1, 4);
    auto* top = new QHBoxLayout;
    top->addWidget(m_previewArea);
    top->addLayout(facts, 1);

    auto* date = new QHBoxLayout;
    const std::pair<QLineEdit*, const char16_t*> dateParts[]{{m_year, u"年"}, {m_month, u"月"},
        {m_day, u"日"}, {m_hour, u"時"}, {m_minute, u"分"}, {m_second, u"秒"}};
    // Each box is followed by its unit, so the row reads as a date in the order year, month, day,
    // hour, minute, second.
    for (const auto& [edit, unit] : dateParts) {
        date->addWidget(edit);
        date->addWidget(new QLabel(QString::fromUtf16(unit), this));
    }
    date->addStretch(1);

    auto* appendExif = MakeButton(QStringLiteral("Exif情報追加"), IDC_APPEND_EXIF);
    connect(appendExif, &QPushButton::clicked, this, [this] { AppendExifToComment(); });

    auto* form = new QGridLayout;
    form->addWidget(Caption(QStringLiteral("ファイル名:"), this), 0, 0);
    form->addWidget(m_fileName, 0, 1);
    form->addWidget(Caption(QStringLiteral("作成者:"), this), 1, 0);
    form->addWidget(m_creator, 1, 1);
    form->addWidget(Caption(QStringLiteral("撮影日時:"), this), 2, 0);
    form->addLayout(date, 2, 1);
    form->addWidget(Caption(QStringLiteral("コメント:"), this), 3, 0, Qt::AlignTop | Qt::AlignRight);
    form->addWidget(m_comment, 3, 1);
    form->addWidget(appendExif, 4, 1, Qt::AlignLeft);
    form->addWidget(Caption(QStringLiteral("Exif情報:"), this), 5, 0, Qt::AlignTop | Qt::AlignRight);
    form->addWidget(m_exif, 5, 1);
    form->addWidget(Caption(QStringLiteral("お気に入り:"), this), 6, 0);
    form->addLayout(tags, 6, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(form, 1);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));
    resize(520, 560);
}

// Makes a line edit with its control id. A positive maxBytes adds a byte limit through a
// validator, which belongs to the edit and is deleted with it.
QLineEdit* CDlgProperty::MakeEdit(int id, int maxBytes, bool readOnly)
{
    auto* edit = new QLineEdit(this);
    SetDlgCtrlID(edit, id);
    edit->setReadOnly(readOnly);
    if (maxBytes > 0)
        edit->setValidator(new CByteLimitValidator(maxBytes, edit));
    return edit;
}

void CDlgProperty::DoDataExchange(bool saveAndValidate)
{
    // One table serves both directions, so a box added here is loaded and saved alike. The
    // read-only boxes are in it too and simply return the text they were given. The comment is
    // handled apart, being a multi-line box with its own cut.
    const std::pair<QString*, QLineEdit*> lines[]{{&m_strCreator, m_creator}, {&m_strFileName, m_fileName},
        {&m_strXResolution, m_xres}, {&m_strYResolution, m_yres}, {&m_strDay, m_day}, {&m_strMonth, m_month},
        {&m_strYear, m_year}, {&m_strHour, m_hour}, {&m_strMinute, m_minute}, {&m_strSecond, m_second}};
    if (saveAndValidate) {
        for (const auto& [member, edit] : lines)
            *member = edit->text();
        // Cut again on the way out, so that m_strComment keeps to the limit whatever the box
        // holds.
        m_strComment = cp932::leftBytes(m_comment->toPlainText(), kCommentLimit);
        return;
    }
    // This puts the creator in at full length for a moment; the cut text set after the loop
    // replaces it.
    for (const auto& [member, edit] : lines)
        edit->setText(*member);
    // A text filled by the caller keeps to the box's limit, as typing does.
    m_creator->setText(cp932::leftBytes(m_strCreator, kCreatorLimit));
    m_comment->setPlainText(cp932::leftBytes(m_strComment, kCommentLimit));
    // The Exif text and the facts below go one way only: their controls can't be edited, so saving
    // skips them.
    m_exif->setPlainText(m_strExif);
    m_imageSize->setText(m_strImageSize);
    m_format->setText(m_strFormat);
    m_colors->setText(m_strColors);
}

// The members must be filled before this runs, since the controls, the marks and the picture are
// all set from them here.
bool CDlgProperty::OnInitDialog()
{
    DoDataExchange(false);
    // A fixed-width font keeps text aligned with spaces in its columns; with wrapping turned off,
    // long lines scroll instead of breaking.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(12);
    m_exif->setFont(fixed);
    const MainFrameSettings& s = MainFrame().Settings();
    for (size_t k = 0; k < 6; ++k) {
        // Just the value 1 shows a mark. The constructor hid all six icons and labels, so the
        // others need nothing done.
        if (m_bFavorite[k] != 1)
            continue;
        m_tagIcons[k]->show();
        m_tagLabels[k]->setText(s.KankyoTagName[k]);
        m_tagLabels[k]->show();
    }
    if (!m_bEncrypted)
        PlaceItemPreview(m_previewArea, m_Picture);
    return true;
}

// Starts from the box's text, not from m_strComment, so typing not yet saved is kept. The Exif
// text goes on a new line, or first if the box is empty. Each click appends it once more.
void CDlgProperty::AppendExifToComment()
{
    QString text = m_comment->toPlainText();
    if (!text.isEmpty())
        text += u'\n';
    text += m_strExifForComment;
    // With half-width text, a comment of 200 bytes, the line break and 80 bytes of Exif make 281,
    // over the limit of 250. The user is told, and the cut keeps the comment, the break and the
    // first 49 bytes of Exif.
    if (cp932::byteLength(text) > kCommentLimit) {
        ShowMessage(kCommentTooLong, QString(), MB_OK);
        text = cp932::leftBytes(text, kCommentLimit);
    }
    // The member follows the box at once here, without waiting for OK.
    m_strComment = text;
    m_comment->setPlainText(text);
}

void CDlgProperty::OnOK()
{
    // The check works on the members, so the boxes have to be read first. If it refuses them, the
    // members keep the refused texts and the next OK reads the boxes again.
    DoDataExchange(true);
    switch (CheckShotDateFields(m_strYear, m_strMonth, m_strDay, m_strHour, m_strMinute, m_strSecond)) {
    case SDC_BAD_DATE:
        ShowMessage(kInvalidDateText, kCaption, MB_OK);
        // Returning without calling the base class keeps the dialog open, with everything typed
        // still in place for the user to correct.
        return;
    case SDC_BAD_TIME:
        ShowMessage(kInvalidTimeText, kCaption, MB_OK);
        return;
    case SDC_OK:
        break;
    }
    // Done only once the fields are accepted: released any earlier, the preview would be gone from
    // a dialog that stays open after a bad date.
    ReleaseItemPreview(m_previewArea);
    CDialogBase::OnOK();
}
