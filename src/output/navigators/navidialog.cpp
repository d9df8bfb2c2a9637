/*
 * Builds the input, output and usage navigators from tables and draws their pictures in code. A
 * NaviLayout gives the texts and buttons; NaviBitmap turns a bitmap id into a background or one of
 * a button's two faces, and CNaviDialog makes its buttons from the same table. Clicks other than
 * on the close button reach the derived class through OnButton, and commands handed to Post wait
 * in m_posted. Run triggers them once the modal loop has ended, so a navigator opened with DoModal
 * alone would leave them waiting.
 */
#include "output/navigators/navidialog.h"

#include "shell/commands/commandregistry.h"
#include "shell/controls/imagebutton.h"
#include "shell/mainframe/commandids.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kWidth = 634;
constexpr int kHeight = 448;
const QRect kCloseRect(kWidth - 91 - 16, kHeight - 21 - 10, 91, 21);

// Four buttons down the left side, or five closer together.
QRect Slot(int index, int count)
{
    // Four buttons have their tops at 80, 166, 252 and 338, and the last ends just above the close
    // button's top at 417. Five start at 78 and step by 67, the last at 346.
    return count <= 4 ? QRect(24, 80 + index * 86, 272, 78) : QRect(24, 78 + index * 67, 272, 60);
}

NaviButtonDef CloseButton()
{
    // Without a note the background draws no text beside it, and without commands OnInitDialog
    // leaves it enabled. The three layouts share this button and its two picture ids.
    return {IDCANCEL, 322, 323, kCloseRect, u"閉じる", nullptr, {}};
}

const NaviLayout kInput{312, u"入力ナビ", u"画像や動画の取り込み方法を選んでください。",
    {
        {1260, 314, 318, Slot(0, 4), u"デジカメから取り込む",
            u"デジタルカメラやメモリーカードから画像・動画を取り込みます。", {}},
        {1261, 315, 319, Slot(1, 4), u"スキャナから取り込む", u"スキャナで読み取った画像を取り込みます。",
            {cmd::Scan}},
        {1262, 316, 320, Slot(2, 4), u"画像ファイルを取り込む",
            u"パソコンにある画像や動画のファイルを選んで取り込みます。", {cmd::Import}},
        {1263, 317, 321, Slot(3, 4), u"アルバムを登録する", u"画像のあるフォルダをアルバムとして登録します。",
            {cmd::RegisterAlbum}},
        CloseButton(),
    }};

// Saving to a file lists three commands; one registered command is enough to enable the button.
const NaviLayout kOutput{375, u"出力ナビ", u"選択したアイテムの出力方法を選んでください。",
    {
        {1315, 376, 377, Slot(0, 4), u"用紙にプリントする", u"選択した画像を用紙に印刷します。",
            {cmd::Print}},
        {1316, 378, 379, Slot(1, 4), u"ファイルに保存する", u"HTML・PDF・画像ファイルなどに保存します。",
            {cmd::MakeHtml, cmd::MakePdf, cmd::Export}},
        {1317, 380, 381, Slot(2, 4), u"メールで送信する", u"選択したアイテムをメールで送ります。",
            {cmd::SendMail}},
        {1318, 382, 383, Slot(3, 4), u"Wordに転送する", u"選択した画像を文書に貼り付けます。",
            {cmd::SendToWord}},
        CloseButton(),
    }};

const NaviLayout kUse{501, u"活用ナビ", u"画像を使って作りたいものを選んでください。",
    {
        {1452, 502, 507, Slot(0, 5), u"カレンダーを作成する", u"選択した画像でカレンダーを印刷します。",
            {cmd::Print}},
        {1453, 503, 508, Slot(1, 5), u"トランプを作成する", u"画像を使ってトランプを作ります。",
            {cmd::CardMaker}},
        {1454, 504, 509, Slot(2, 5), u"壁紙を作成する", u"選択した画像をデスクトップの壁紙にします。",
            {cmd::Wallpaper}},
        {1455, 505, 510, Slot(3, 5), u"待ち受け画像を作成する", u"携帯電話の待ち受け画像を作ります。",
            {cmd::StandbyImage}},
        {1456, 506, 511, Slot(4, 5), u"アイコン画像を作成する", u"選択した画像からアイコンを作ります。",
            {cmd::IconMaker}},
        CloseButton(),
    }};

// NaviBitmap takes the first match, so 322 and 323 are found in kInput for all navigators. That
// does no harm to the colours, because a button this small gets no band stripe.
const NaviLayout* kLayouts[] = {&kInput, &kOutput, &kUse};

QColor BandColour(int background)
{
    switch (background) {
    case 312:
        return QColor(46, 120, 70);
    case 501:
        return QColor(176, 96, 28);
    default:
        return QColor(40, 90, 160);
    }
}

QFont NaviFont(int pixels, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// The title band, the instruction and, beside each button's place, what the
// button does.
QImage Background(const NaviLayout& layout)
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, kHeight);
    g.setColorAt(0, QColor(244, 246, 250));
    g.setColorAt(1, QColor(214, 224, 236));
    p.fillRect(img.rect(), g);
    p.fillRect(0, 0, kWidth, 44, BandColour(layout.background));
    p.setPen(Qt::white);
    p.setFont(NaviFont(22, true));
    p.drawText(QRect(18, 0, 600, 44), Qt::AlignVCenter, QString::fromUtf16(layout.title));
    p.setPen(QColor(30, 40, 60));
    p.setFont(NaviFont(14, false));
    p.drawText(QRect(24, 48, 590, 26), Qt::AlignVCenter, QString::fromUtf16(layout.lead));
    // The note starts 14 pixels right of the button: for a right edge of 295 it runs from 309 with
    // a width of 303, which leaves a margin at the window's edge.
    for (const NaviButtonDef& b : layout.buttons)
        if (b.note)
            p.drawText(
                QRect(b.rect.right() + 14, b.rect.top(), kWidth - b.rect.right() - 36, b.rect.height()),
                Qt::AlignVCenter | Qt::TextWordWrap, QString::fromUtf16(b.note));
    return img;
}

// A button's picture: a rounded plate with its caption, on the key colour that
// the background shows through.
QImage ButtonPicture(QSize size, const QString& text, bool in, const QColor& band)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor::fromRgb(kNaviKeyColour));
    QPainter p(&img);
    // Smoothed edges would blend the plate with the key colour into shades that no longer equal
    // the key, leaving a magenta fringe around the button.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath plate;
    const bool large = size.height() > 40;
    plate.addRoundedRect(QRectF(0, 0, size.width() - 1, size.height() - 1), large ? 10 : 6, large ? 10 : 6);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, in ? QColor(255, 240, 190) : QColor(252, 252, 252));
    g.setColorAt(1, in ? QColor(244, 184, 70) : QColor(196, 210, 228));
    p.fillPath(plate, g);
    p.setPen(QColor(60, 80, 110));
    p.drawPath(plate);
    if (large)
        p.fillRect(QRect(10, 12, 6, size.height() - 24), band);
    p.setPen(QColor(20, 30, 50));
    p.setFont(NaviFont(large ? 18 : 12, large));
    p.drawText(img.rect(), Qt::AlignCenter, text);
    return img;
}

} // namespace

// An unknown id gives the input navigator. The reference stays valid because the layouts are
// static, which lets CNaviDialog keep it as a member.
const NaviLayout& NaviLayoutOf(int background)
{
    for (const NaviLayout* layout : kLayouts)
        if (layout->background == background)
            return *layout;
    return kInput;
}

// Draws the picture anew on each call. A button's id also decides its look: a match with inBitmap
// gives the highlighted face, one with outBitmap the plain one.
QImage NaviBitmap(int bitmapId)
{
    for (const NaviLayout* layout : kLayouts) {
        if (layout->background == bitmapId)
            return Background(*layout);
        for (const NaviButtonDef& b : layout->buttons)
            if (b.inBitmap == bitmapId || b.outBitmap == bitmapId)
                return ButtonPicture(b.rect.size(), QString::fromUtf16(b.caption), b.inBitmap == bitmapId,
                    BandColour(layout->background));
    }
    return QImage();
}

CNaviDialog::CNaviDialog(int background, QWidget* owner)
    : CBitmapBkDialog(owner)
    , m_layout(NaviLayoutOf(background))
{
    setWindowTitle(QString::fromUtf16(m_layout.title));
    setFixedSize(kWidth, kHeight);
    for (const NaviButtonDef& b : m_layout.buttons) {
        auto* button = new CImageButton(this);
        SetDlgCtrlID(button, b.id);
        button->setGeometry(b.rect);
        button->setAccessibleName(QString::fromUtf16(b.caption));
        (void)button->SetBitmaps(
            NaviBitmap(b.inBitmap), kNaviKeyColour, NaviBitmap(b.outBitmap), kNaviKeyColour);
        const int id = b.id;
        // The close button ends the dialog directly, so derived classes do not get IDCANCEL in
        // OnButton.
        if (id == IDCANCEL)
            connect(button, &QPushButton::clicked, this, [this] { EndDialog(IDCANCEL); });
        else
            connect(button, &QPushButton::clicked, this, [this, id] { OnButton(id); });
    }
}

CImageButton* CNaviDialog::Button(int id) const
{
    return GetDlgItem<CImageButton>(id);
}

bool CNaviDialog::OnInitDialog()
{
    // Drops commands left from an earlier run, so that they are not triggered after this one.
    m_posted.clear();
    (void)SetBackground(NaviBitmap(m_layout.background));
    for (const NaviButtonDef& b : m_layout.buttons) {
        CImageButton* button = Button(b.id);
        button->SetDrawTransparent(false);
        button->SetDrawBorder(false, true);
        button->SetTooltipText(QString(), true);
        // A feature that is not part of the program is greyed here as in the
        // menus.
        bool present = b.commands.empty();
        // One registered command is enough; a button that lists none starts as present and stays
        // enabled.
        for (const int command : b.commands)
            present = present || Commands().IsRegistered(command);
        button->setEnabled(present);
    }
    return true;
}

// The corners around each plate are in the key colour, so each button needs the background drawn
// behind it.
void CNaviDialog::OnBackgroundDrawn(const QImage& background)
{
    for (const NaviButtonDef& b : m_layout.buttons)
        if (CImageButton* button = Button(b.id))
            (void)button->CaptureBackground(&background);
}

int CNaviDialog::Run()
{
    const int result = DoModal();
    AfterClose();
    return result;
}

void CNaviDialog::AfterClose()
{
    // The list is emptied before the first command runs, so a command that posts again or reopens
    // this navigator cannot disturb the loop or run an entry twice.
    const std::vector<int> posted = std::exchange(m_posted, {});
    for (const int command : posted)
        (void)Commands().Trigger(command);
}
