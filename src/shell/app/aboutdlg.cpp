#include "shell/app/aboutdlg.h"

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
    // The line keeps the title when the build names no product.
    auto* version = new QLabel(AppTitle(), this);
    SetDlgCtrlID(version, IDC_VERSION);
    layout->addWidget(version);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(MakeButton(QStringLiteral("OK"), IDOK));
    layout->addLayout(row);
}

QString CAboutDlg::VersionText()
{
    const QString product = QString::fromUtf8(ORRINDA_PRODUCT_NAME);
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
