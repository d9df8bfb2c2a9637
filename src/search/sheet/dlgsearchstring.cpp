/*
 * Carries the text condition between the public members and the controls: OnInitDialog writes the
 * members out, ReadControls takes them back. OnKillActive reads and then checks the words,
 * refusing to leave the page when they break a limit. OnOK reads again without checking, so
 * OnKillActive has to pass first, as the sheet's Press sees to for the active page. OnOK also puts
 * the words at the head of a history of ten kept in the settings, from which the next OnInitDialog
 * fills the combo.
 */
#include "search/sheet/dlgsearchstring.h"

#include "platform/settings/profile.h"
#include "platform/text/cp932.h"
#include "store/system/mbstring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("Browser");

// Number 0 holds the latest words, 9 the oldest kept.
QString HistoryKey(int i)
{
    return QStringLiteral("SearchWordHistory%1").arg(i);
}

} // namespace

CDlgSearchString::CDlgSearchString(QWidget* parent)
    : CKankyoPage(10310, QStringLiteral("文字列"), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* wordRow = new QHBoxLayout;
    wordRow->addWidget(new QLabel(QStringLiteral("検索文字列："), this));
    m_words = new QComboBox(this);
    m_words->setEditable(true);
    m_words->setMinimumWidth(260);
    SetDlgCtrlID(m_words, 10311);
    wordRow->addWidget(m_words, 1);
    layout->addLayout(wordRow);
    auto* patternRow = new QHBoxLayout;
    // The index is stored as m_nPattern, so the order is fixed: 0 equals, 1 begins with, 2 ends
    // with, 3 contains.
    m_pattern = MakeCombo(10312,
        {QStringLiteral("と完全に一致する"), QStringLiteral("で始まる"), QStringLiteral("で終わる"),
            QStringLiteral("を含む")});
    patternRow->addWidget(m_pattern);
    m_exclude = new QCheckBox(QStringLiteral("条件に一致しないものを検索"), this);
    SetDlgCtrlID(m_exclude, 10313);
    patternRow->addWidget(m_exclude);
    patternRow->addStretch(1);
    layout->addLayout(patternRow);

    auto* targets = new QGroupBox(QStringLiteral("検索対象"), this);
    auto* targetRow = new QHBoxLayout(targets);
    m_body = new QCheckBox(QStringLiteral("テキスト本文"), targets);
    m_title = new QCheckBox(QStringLiteral("タイトル"), targets);
    m_creator = new QCheckBox(QStringLiteral("作成者"), targets);
    m_comment = new QCheckBox(QStringLiteral("コメント"), targets);
    SetDlgCtrlID(m_body, 10315);
    SetDlgCtrlID(m_title, 10316);
    SetDlgCtrlID(m_creator, 10317);
    SetDlgCtrlID(m_comment, 10319);
    // The body text has no store: the box stays hidden and off.
    m_body->hide();
    m_body->setEnabled(false);
    // clicked comes only from the user, not from setChecked, so OnInitDialog calls
    // UpdateComparisonControls itself once all boxes are set.
    for (QCheckBox* b : {m_title, m_creator, m_comment}) {
        targetRow->addWidget(b);
        connect(b, &QCheckBox::clicked, this, &CDlgSearchString::UpdateComparisonControls);
    }
    targetRow->addStretch(1);
    layout->addWidget(targets);

    auto* compare = new QGroupBox(QStringLiteral("比較の方法"), this);
    auto* compareLayout = new QVBoxLayout(compare);
    m_case = new QCheckBox(QStringLiteral("大文字と小文字を区別"), compare);
    m_width = new QCheckBox(QStringLiteral("全角と半角を区別"), compare);
    SetDlgCtrlID(m_case, 10320);
    SetDlgCtrlID(m_width, 10321);
    compareLayout->addWidget(m_case);
    compareLayout->addWidget(m_width);
    // The similarity controls exist but stay hidden: the similarity is always 100.
    auto* similarityRow = new QHBoxLayout;
    auto* similarityLabel = new QLabel(QStringLiteral("類似度"), compare);
    m_similarity = new QLineEdit(compare);
    SetDlgCtrlID(m_similarity, 10322);
    auto* percent = new QLabel(QStringLiteral("%"), compare);
    m_slider = new QSlider(Qt::Horizontal, compare);
    SetDlgCtrlID(m_slider, 10323);
    for (QWidget* w : std::initializer_list<QWidget*>{similarityLabel, m_similarity, percent, m_slider}) {
        similarityRow->addWidget(w);
        w->hide();
    }
    compareLayout->addLayout(similarityRow);
    layout->addWidget(compare);
    layout->addStretch(1);

    // textEdited is not sent for setText, so the slider's answer below does not come back here.
    // Values outside 50 to 100 leave the slider alone; otherwise the 7 of a 75 being typed would
    // be replaced at once.
    connect(m_similarity, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int v = text.toInt(&ok);
        if (ok && v >= 50 && v <= 100)
            m_slider->setValue(v);
    });
    connect(
        m_slider, &QSlider::valueChanged, this, [this](int v) { m_similarity->setText(QString::number(v)); });
}

void CDlgSearchString::OnInitDialog()
{
    m_words->clear();
    // Empty entries are skipped, so gaps in the stored history close up in the list.
    for (int i = 0; i < 10; ++i) {
        const QString h = GetProfileString(kSection, HistoryKey(i), QString());
        if (!h.isEmpty())
            m_words->addItem(h);
    }
    if (m_words->count() == 0)
        m_words->addItem(QString());
    m_words->setCurrentIndex(0);
    // Words already held by the page go before the latest history entry.
    m_words->setEditText(m_strWords.isEmpty() ? m_words->itemText(0) : m_strWords);
    m_pattern->setCurrentIndex(m_nPattern);
    m_exclude->setChecked(m_bExclude);
    m_title->setChecked(m_bTitle);
    m_creator->setChecked(m_bCreator);
    m_comment->setChecked(m_bComment);
    m_width->setChecked(m_bDistinguishWidth);
    m_case->setChecked(m_bDistinguishCase);
    // The range has to come before the value: a slider starts with a maximum of 99 and would cut
    // 100 down to it.
    m_slider->setRange(50, 100);
    m_slider->setTickInterval(10);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(10);
    m_slider->setValue(100);
    // Written after the slider, whose valueChanged has just put its own number into this field.
    m_similarity->setText(QString::number(m_nSimilarity));
    UpdateComparisonControls();
}

void CDlgSearchString::UpdateComparisonControls()
{
    const bool any
        = m_body->isChecked() || m_title->isChecked() || m_creator->isChecked() || m_comment->isChecked();
    // IDs in this span that have no control give null and are passed over.
    for (int id = 10320; id <= 10326; ++id)
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(any);
}

void CDlgSearchString::ReadControls()
{
    m_strWords = m_words->currentText();
    m_nPattern = m_pattern->currentIndex();
    m_bExclude = m_exclude->isChecked();
    m_bTitle = m_title->isChecked();
    m_bCreator = m_creator->isChecked();
    m_bComment = m_comment->isChecked();
    m_bDistinguishWidth = m_width->isChecked();
    m_bDistinguishCase = m_case->isChecked();
    // Text that is not a number becomes -1, which OnKillActive refuses as below 50.
    bool ok = false;
    const int v = m_similarity->text().toInt(&ok);
    m_nSimilarity = ok ? v : -1;
}

// The members take the new contents even when the page is refused. The limits themselves are still
// allowed: 128 bytes, 30 words and 64 characters a word pass.
bool CDlgSearchString::OnKillActive()
{
    ReadControls();
    if (m_nSimilarity < 50 || m_nSimilarity > 100)
        return false;
    // Length is counted in CP932 bytes, where a full-width character takes two, so 64 of them fill
    // the limit. A single word of 65 ASCII letters passes here and is stopped by the word limit
    // further down.
    if (cp932::byteLength(m_strWords) > kMaxBytes) {
        PageMessage(QStringLiteral("検索文字列が長すぎます。(半角%1文字まで)\n入力し直してください。")
                        .arg(kMaxBytes));
        return false;
    }
    QStringList words;
    // The result tells misused quotes from a blank inside a word, so that each gets its own
    // message.
    const int r = SplitDelimitedList(m_strWords, u',', &words, SPLIT_NO_BLANKS);
    if (r == SPLIT_BAD_QUOTES) {
        PageMessage(QStringLiteral(
            "検索文字列中に間違った使われ方をされている 「\"」 があります。\n入力し直してください。"));
        return false;
    }
    if (r == SPLIT_BLANK_IN_FIELD) {
        PageMessage(QStringLiteral("検索文字列にスペースは使えません。\n入力し直してください。"));
        return false;
    }
    if (words.size() > kMaxWords) {
        PageMessage(
            QStringLiteral("検索文字列が多すぎます。(%1個まで)\n入力し直してください。").arg(kMaxWords));
        return false;
    }
    for (const QString& w : words) {
        // Characters, not UTF-16 units: a character outside the basic plane counts one.
        if (w.toUcs4().size() > kMaxWordChars) {
            PageMessage(
                QStringLiteral("検索文字列が長すぎます。(全角半角あわせて%1文字まで)\n入力し直してください。")
                    .arg(kMaxWordChars));
            return false;
        }
    }
    return true;
}

void CDlgSearchString::OnOK()
{
    ReadControls();
    QStringList history;
    // The current words go first and their older copy is left out: searching "sea" with the
    // history river, sea, sky gives sea, river, sky.
    history << m_strWords;
    for (int i = 0; i < m_words->count(); ++i) {
        const QString h = m_words->itemText(i);
        if (h != m_strWords && !h.isEmpty())
            history << h;
    }
    // The list is cleared only after its items were copied, and the edit text is put back because
    // clearing and refilling change it.
    m_words->clear();
    m_words->addItems(history);
    m_words->setEditText(m_strWords);
    // All ten keys are written, the unused ones with an empty string, so no stale entry survives;
    // entries from the eleventh on are not stored.
    for (int i = 0; i < 10; ++i)
        WriteProfileString(kSection, HistoryKey(i), i < history.size() ? history[i] : QString());
}
