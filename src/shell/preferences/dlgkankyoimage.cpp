/*
 * Offers a target format for four kinds of picture and a JPEG quality, holding each choice as the
 * index of a combo box item. OnInitDialog copies the public members into the boxes, and OnOK
 * copies the selections back, so the members keep their old values until OK.
 */
#include "shell/preferences/dlgkankyoimage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

CDlgKankyoImage::CDlgKankyoImage(QWidget* parent)
    : CKankyoPage(10121, QStringLiteral("画像登録"), parent)
{
    // The item order is the stored value, and it differs by row: 1 means TIFF G3 here but JPEG for
    // greyscale, and PNG is 3 here but 2 for 256 colours or fewer. Inserting or reordering items
    // would change what the held numbers mean.
    m_cmp[0] = MakeCombo(10130,
        {QStringLiteral("無変換"), QStringLiteral("TIFF G3圧縮"), QStringLiteral("TIFF G4圧縮"),
            QStringLiteral("PNG")});
    m_cmp[1] = MakeCombo(10131,
        {QStringLiteral("無変換"), QStringLiteral("JPEG"), QStringLiteral("TIFF JPEG圧縮"),
            QStringLiteral("PNG")});
    m_cmp[2]
        = MakeCombo(10132, {QStringLiteral("無変換"), QStringLiteral("TIFF LZW圧縮"), QStringLiteral("PNG")});
    m_cmp[3] = MakeCombo(10133,
        {QStringLiteral("無変換"), QStringLiteral("JPEG"), QStringLiteral("TIFF JPEG圧縮"),
            QStringLiteral("PNG")});
    m_jpeg = MakeCombo(10135, {QStringLiteral("高"), QStringLiteral("中"), QStringLiteral("低")});

    auto* box = new QGroupBox(QStringLiteral("登録時の自動変換"), this);
    auto* form = new QFormLayout(box);
    form->addRow(QStringLiteral("白黒2値"), m_cmp[0]);
    form->addRow(QStringLiteral("グレースケール"), m_cmp[1]);
    form->addRow(QStringLiteral("256色以下のカラー"), m_cmp[2]);
    form->addRow(QStringLiteral("16ビット以上のカラー"), m_cmp[3]);
    auto* jpeg = new QGroupBox(QStringLiteral("JPEG圧縮率"), this);
    auto* jpegForm = new QFormLayout(jpeg);
    jpegForm->addRow(QStringLiteral("画質"), m_jpeg);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(jpeg);
    layout->addStretch();
}

void CDlgKankyoImage::OnInitDialog()
{
    for (size_t i = 0; i < m_cmp.size(); ++i)
        m_cmp[i]->setCurrentIndex(m_nAutoCmp[i]);
    m_jpeg->setCurrentIndex(m_nJpegComp);
}

void CDlgKankyoImage::OnOK()
{
    for (size_t i = 0; i < m_cmp.size(); ++i)
        m_nAutoCmp[i] = m_cmp[i]->currentIndex();
    m_nJpegComp = m_jpeg->currentIndex();
}
