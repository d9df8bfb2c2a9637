/*
 * Shows a menu of picture buttons on a painted background and starts the chosen correction on the
 * browser's selected pictures. The constructor makes the buttons, OnInitDialog sets the
 * background, and OnBackgroundDrawn hands the drawn image on to the buttons. The automatic paths
 * end in RunAutoCorrection. The manual and effect commands share RunWorkListDialog, which gathers
 * a work list, runs one modal dialog over it and passes the changes to the browser afterwards. The
 * manual choice dialog answers through the navigator's m_bShakeDefocus, so it has to be closed
 * with OK before that value is read.
 */
#include "correction/dialogs/dlgnaviretouch.h"

#include "browser/context/browsercontext.h"
#include "browser/context/itembrowser.h"
#include "browser/context/showchanges.h"
#include "correction/commands/autocorrectcommand.h"
#include "correction/dialogs/dlgblurcorrect.h"
#include "correction/dialogs/dlgmanualcorrect.h"
#include "correction/dialogs/dlgspecialeffect.h"
#include "platform/ui/messagebox.h"
#include "shell/controls/imagebutton.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/itemptrarray.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Fills the area outside a button's plate and goes to SetBitmaps with each picture, so the plate
// itself must not use this colour.
constexpr QRgb kKey = qRgb(255, 0, 255);
constexpr unsigned kUnencryptedPictures = 0x81;
const QString kOmakaseCaption = QStringLiteral("おまかせで修整する");

QFont NaviFont(int pixels, bool bold)
{
    QFont f;
    // Qt tries the families in order, so the second is used where the first is not installed.
    f.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Our background: the title, the instruction and, beside each button's place,
// what the button does.
QImage NaviBackground()
{
    QImage img(634, 448, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 448);
    g.setColorAt(0, QColor(236, 244, 252));
    g.setColorAt(1, QColor(200, 220, 240));
    p.fillRect(img.rect(), g);
    p.fillRect(0, 0, 634, 44, QColor(40, 90, 160));
    p.setPen(Qt::white);
    p.setFont(NaviFont(22, true));
    p.drawText(QRect(18, 0, 600, 44), Qt::AlignVCenter, QStringLiteral("修整ナビ"));
    p.setPen(QColor(30, 40, 60));
    p.setFont(NaviFont(14, false));
    p.drawText(QRect(24, 50, 590, 22), Qt::AlignVCenter, QStringLiteral("画像の修整方法を選んでください。"));
    const char16_t* notes[] = {
        u"画像の色あいや明るさを自動で修整します。",
        u"画像の明るさ・コントラスト・色あいなどを細かく修整します。",
        u"色あい・手ぶれ・ピンぼけを全自動で修整します（画像は１つだけ）。画像によっては改善されない場合があ"
        u"ります。",
        u"夜景や海・空など撮影シーンに合わせた修整や、特殊効果を加えます。",
    };
    // The tops 80 + i * 86 give 80, 166, 252 and 338, the same as the four large buttons in the
    // constructor. Notes and buttons pair up only by this position, so order and spacing must
    // change in both places.
    for (int i = 0; i < 4; ++i)
        p.drawText(QRect(306, 80 + i * 86, 310, 78), Qt::AlignVCenter | Qt::TextWordWrap,
            QString::fromUtf16(notes[i]));
    return img;
}

// A button's picture: a rounded plate with its caption on the key colour.
QImage ButtonPicture(QSize size, const QString& text, bool hover)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(kKey);
    QPainter p(&img);
    // Smoothed edges would mix the plate with the key colour into pixels that no longer match it,
    // and a magenta fringe would stay round the corners.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath plate;
    // One pixel less each way, so that the outline drawn along the path stays inside the image on
    // the right and at the bottom.
    plate.addRoundedRect(QRectF(0, 0, size.width() - 1, size.height() - 1), 8, 8);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, hover ? QColor(255, 236, 180) : QColor(250, 250, 250));
    g.setColorAt(1, hover ? QColor(240, 180, 60) : QColor(190, 206, 226));
    p.fillPath(plate, g);
    p.setPen(QColor(60, 80, 110));
    p.drawPath(plate);
    p.setPen(QColor(20, 30, 50));
    // The height picks the lettering: the 78 pixel buttons get 16 pixels in bold, the 21 pixel
    // cancel button 12 pixels in normal weight.
    p.setFont(NaviFont(size.height() > 40 ? 16 : 12, size.height() > 40));
    p.drawText(img.rect(), Qt::AlignCenter, text);
    return img;
}

} // namespace

CDlgNaviRetouch::CDlgNaviRetouch(IItemBrowser& browser, QWidget* owner)
    : CBitmapBkDialog(owner)
    , m_browser(browser)
{
    setWindowTitle(QStringLiteral("修整ナビ"));
    setFixedSize(634, 448);
    // An entry without a slot is the cancel button and gets a handler that ends the dialog with
    // IDCANCEL.
    const struct {
        int id;
        const char16_t* text;
        QRect rect;
        void (CDlgNaviRetouch::*slot)();
    } buttons[] = {
        {IDC_AUTO, u"自動で画像を修整する", QRect(24, 80, 272, 78), &CDlgNaviRetouch::OnAutoCorrect},
        {IDC_MANUAL, u"手動で画像を修整する", QRect(24, 166, 272, 78), &CDlgNaviRetouch::OnManualCorrect},
        {IDC_OMAKASE, u"おまかせで修整する", QRect(24, 252, 272, 78), &CDlgNaviRetouch::OnOmakaseCorrect},
        {IDC_EFFECTS, u"特殊効果で修整する", QRect(24, 338, 272, 78), &CDlgNaviRetouch::OnSpecialEffect},
        {IDCANCEL, u"キャンセル", QRect(634 - 91 - 16, 448 - 21 - 10, 91, 21), nullptr},
    };
    for (const auto& b : buttons) {
        auto* button = new CImageButton(this);
        SetDlgCtrlID(button, b.id);
        button->setGeometry(b.rect);
        const QString text = QString::fromUtf16(b.text);
        // The caption exists only as pixels in the button's picture, so the accessible name is
        // what gives a screen reader its text.
        button->setAccessibleName(text);
        (void)button->SetBitmaps(
            ButtonPicture(b.rect.size(), text, true), kKey, ButtonPicture(b.rect.size(), text, false), kKey);
        if (b.slot)
            connect(button, &QPushButton::clicked, this, b.slot);
        else
            connect(button, &QPushButton::clicked, this, [this] { EndDialog(IDCANCEL); });
    }
}

CImageButton* CDlgNaviRetouch::Button(int id) const
{
    return GetDlgItem<CImageButton>(id);
}

bool CDlgNaviRetouch::OnInitDialog()
{
    (void)SetBackground(NaviBackground());
    // Button is used without a null check here, so each id in this list needs its button from the
    // constructor.
    for (const int id : {int(IDC_AUTO), int(IDC_MANUAL), int(IDC_EFFECTS), int(IDC_OMAKASE), int(IDCANCEL)}) {
        CImageButton* b = Button(id);
        b->SetDrawTransparent(false);
        b->SetDrawBorder(false, true);
        b->SetTooltipText(QString(), true);
    }
    m_bShakeDefocus = 0;
    return true;
}

void CDlgNaviRetouch::OnBackgroundDrawn(const QImage& background)
{
    for (const int id : {int(IDC_AUTO), int(IDC_MANUAL), int(IDC_EFFECTS), int(IDC_OMAKASE), int(IDCANCEL)})
        if (CImageButton* b = Button(id))
            (void)b->CaptureBackground(&background);
}

void CDlgNaviRetouch::OnAutoCorrect()
{
    // The correction runs inside the choice dialog's own OK, so its result is not needed. The
    // navigator closes with IDOK even when the choice was cancelled.
    CDlgNaviRetouchChoice choice(true, *this);
    (void)choice.DoModal();
    EndDialog(IDOK);
}

void CDlgNaviRetouch::OnOmakaseCorrect()
{
    const CBrowserContext& context = m_browser.Context();
    // Exactly one selected item is accepted. None and several each have their own message, and
    // both close the navigator with IDCANCEL.
    const std::vector<int> selected = context.SelectedIndices();
    if (selected.empty()) {
        ShowMessage(
            QStringLiteral("画像が選択されていません。"), kOmakaseCaption, MB_OK | MB_ICONINFORMATION);
        EndDialog(IDCANCEL);
        return;
    }
    if (selected.size() > 1) {
        ShowMessage(QStringLiteral("複数のアイテムが選択されています。\n修整できる画像は１つまでです。"),
            kOmakaseCaption, MB_OK | MB_ICONINFORMATION);
        EndDialog(IDCANCEL);
        return;
    }
    const ItemEntry* entry = context.Items().GetAt(selected.front());
    // The single item must be a picture with the lowest bit of ExtFlag clear. Anything else, an
    // entry that cannot be fetched included, gets the same message as an empty selection.
    if (entry && entry->Item.ItemType == IT_PICTURE && (entry->Item.ExtFlag & 1) == 0) {
        RunAutoCorrection(this, m_browser, AutoCorrectMode::Both);
        EndDialog(IDOK);
        return;
    }
    ShowMessage(QStringLiteral("画像が選択されていません。"), kOmakaseCaption, MB_OK | MB_ICONINFORMATION);
    EndDialog(IDCANCEL);
}

void CDlgNaviRetouch::OnManualCorrect()
{
    RunWorkListDialog(true);
}

void CDlgNaviRetouch::OnSpecialEffect()
{
    RunWorkListDialog(false);
}

void CDlgNaviRetouch::RunWorkListDialog(bool manual)
{
    const QString refusal = manual ? QStringLiteral("手動修整をするファイル対象がありません。")
                                   : QStringLiteral("特殊効果をするファイル対象がありません。");
    const QString caption = manual ? QStringLiteral("手動修整") : QStringLiteral("特殊効果");
    // Both refusals return without EndDialog, so the navigator stays open and another command can
    // be chosen.
    if (m_browser.SelectedCountOfKind(kUnencryptedPictures) == 0) {
        ShowMessage(refusal, caption);
        return;
    }
    const CBrowserContext& context = m_browser.Context();
    // The dialog's work list: the selected pictures.
    std::vector<quint32> work;
    // Keeps the order of the selection and leaves out entries that cannot be fetched or are not
    // pictures. The list can therefore end up empty although the count above was not zero, which
    // is why it is checked again.
    for (const int index : context.SelectedIndices())
        if (const ItemEntry* e = context.Items().GetAt(index); e && e->Item.ItemType == IT_PICTURE)
            work.push_back(quint32(e->Item.ItemNo));
    if (work.empty()) {
        ShowMessage(refusal, caption);
        return;
    }
    if (manual) {
        CDlgNaviRetouchChoice choice(false, *this);
        // A cancelled choice closes the navigator as well, before any correction dialog has been
        // opened.
        if (choice.DoModal() != IDOK) {
            EndDialog(IDOK);
            return;
        }
    }
    // The shown list takes the run's changes once, after it.
    ItemChanges changes;
    // m_bShakeDefocus was set a moment ago by the choice dialog's OnOK. Each branch copies the
    // changes out before its dialog goes out of scope and ignores the result of DoModal, so
    // pictures saved before a cancel still reach the browser.
    if (manual && m_bShakeDefocus == 1) {
        CDlgBlurCorrect dlg(this);
        dlg.m_auWorkItemsA = work;
        dlg.m_context = &m_browser.Context();
        (void)dlg.DoModal();
        changes = dlg.m_changes;
    } else if (manual) {
        CDlgManualCorrect dlg(this);
        dlg.m_auWorkItemsA = work;
        dlg.m_context = &m_browser.Context();
        (void)dlg.DoModal();
        changes = dlg.m_changes;
    } else {
        CDlgSpecialEffect dlg(this);
        dlg.m_auWorkItemsA = work;
        dlg.m_context = &m_browser.Context();
        (void)dlg.DoModal();
        changes = dlg.m_changes;
    }
    RefreshBrowser(changes);
    EndDialog(IDOK);
}

void CDlgNaviRetouch::RefreshBrowser(const ItemChanges& changes)
{
    // The preview shows its item again as saved.
    ShowRunChanges(m_browser.Context(), changes, CurrentAfter::ShownAgainOrFirst);
}

CDlgNaviRetouchChoice::CDlgNaviRetouchChoice(bool automatic, CDlgNaviRetouch& navigator)
    : CDialogBase(&navigator)
    , m_bAuto(automatic)
    , m_navigator(navigator)
{
    setWindowTitle(automatic ? QStringLiteral("修整ナビ-自動で画像を修整する")
                             : QStringLiteral("修整ナビ-手動で画像を修整する"));
    // The first row belongs to the automatic dialog, the second to the manual one. In both, index
    // 0 is colour and index 1 shake and defocus; OnOK depends on that order.
    const struct {
        int id;
        const char16_t* text;
    } radios[2][2] = {{{1447, u"色あいを自動修整する"}, {1448, u"手ぶれ・ピンぼけを自動修整する"}},
        {{1449, u"色あいを手動修整する"}, {1450, u"手ぶれ・ピンぼけを手動修整する"}}};
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("修整の方法"), this);
    auto* boxLayout = new QVBoxLayout(box);
    for (int i = 0; i < 2; ++i) {
        const auto& r = radios[automatic ? 0 : 1][i];
        m_radios[i] = new QRadioButton(QString::fromUtf16(r.text), box);
        SetDlgCtrlID(m_radios[i], r.id);
        boxLayout->addWidget(m_radios[i]);
    }
    layout->addWidget(box);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));
    // A window manager shows the caption in a bar beside an icon and three
    // buttons, commonly in a bold face a size larger than the dialog's, and
    // cuts what does not fit: the dialog is made wide enough for its caption
    // set so, with room for the icon and the buttons (each about twice a
    // line high) beside it.
    QFont titleFont = font();
    titleFont.setBold(true);
    // Qt gives a point size of -1 for a font set in pixels. Such a font is enlarged by the same
    // quarter in whole pixels: 12 becomes 15.
    if (titleFont.pointSizeF() > 0)
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    else
        titleFont.setPixelSize(titleFont.pixelSize() * 5 / 4);
    const QFontMetrics caption(titleFont);
    // Four places, one for the icon and three for the buttons, at two line heights each: a line
    // height of 20 adds 160 pixels to the caption's width.
    setMinimumWidth(caption.horizontalAdvance(windowTitle()) + 4 * 2 * caption.height());
}

bool CDlgNaviRetouchChoice::OnInitDialog()
{
    m_radios[0]->setChecked(true);
    m_radios[1]->setChecked(false);
    return true;
}

void CDlgNaviRetouchChoice::OnOK()
{
    // Stays -1 until OK is pressed, so a cancelled dialog can be told from the choice 0.
    m_nChoice = m_radios[1]->isChecked() ? 1 : 0;
    // The automatic run has returned before EndDialog is reached, with this dialog as its owner.
    // The manual form starts nothing and only leaves its answer with the navigator.
    if (m_bAuto)
        RunAutoCorrection(this, m_navigator.Browser(),
            m_nChoice == 0 ? AutoCorrectMode::Colour : AutoCorrectMode::ShakeDefocus);
    else
        m_navigator.m_bShakeDefocus = m_nChoice == 0 ? 0 : 1;
    EndDialog(IDOK);
}
