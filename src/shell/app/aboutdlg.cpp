/*
 * Builds the about box in its constructor and settles the version line later. The constructor
 * gives that label the application title and a control id; OnInitDialog finds it by the id and
 * replaces the text when VersionText has something to show.
 */
#include "shell/app/aboutdlg.h"

#include "shell/app/desktopentry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef ORRINDA_PRODUCT_NAME
#define ORRINDA_PRODUCT_NAME ""
#endif
#ifndef ORRINDA_SPECIAL_BUILD
#define ORRINDA_SPECIAL_BUILD ""
#endif

namespace {
constexpr int IDC_VERSION = 1457;
}

CAboutDlg::CAboutDlg(QWidget* owner)
    : CDialogBase(owner)
{
    setWindowTitle(QStringLiteral("バージョン情報"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("AboutIcon"));
    icon->setPixmap(ApplicationIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    // Layouts made without a parent pass to the layout they are added to, and the labels belong to
    // the dialog, so nothing here is deleted by hand.
    auto* lines = new QVBoxLayout;
    // The line keeps the title when the build names no product.
    auto* version = new QLabel(AppTitle(), this);
    // OnInitDialog looks the label up by this id, so both places must use the same one.
    SetDlgCtrlID(version, IDC_VERSION);
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);
    lines->addWidget(version);
    auto* credits = new QLabel(CreditsText(), this);
    credits->setObjectName(QStringLiteral("AboutCredits"));
    credits->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lines->addWidget(credits);
    top->addLayout(lines, 1);
    layout->addLayout(top);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(MakeButton(QStringLiteral("OK"), IDOK));
    layout->addLayout(row);
}

QString CAboutDlg::CreditsText()
{
    // %1 takes the version of the Qt library loaded at run time, which can differ from the one the
    // program was built with.
    return QStringLiteral("写真とビデオのアルバム\n\n"
                          "このプログラムは次のライブラリを使っています。\n"
                          "Qt %1、SQLite、libjpeg-turbo、libpng、libtiff、giflib、\n"
                          "ImageMagick、Exiv2、FFmpeg、SANE、FFTW、libarchive")
        .arg(QString::fromLatin1(qVersion()));
}

QString CAboutDlg::VersionText()
{
    const QString product = QString::fromUtf8(ORRINDA_PRODUCT_NAME);
    // Tested first, so that a build without a name does not yield bare parentheses.
    if (product.isEmpty())
        return QString();
    return product + QStringLiteral(" (") + QString::fromUtf8(ORRINDA_SPECIAL_BUILD) + u')';
}

bool CAboutDlg::OnInitDialog()
{
    const QString text = VersionText();
    if (!text.isEmpty())
        GetDlgItem<QLabel>(IDC_VERSION)->setText(text);
    return true;
}
