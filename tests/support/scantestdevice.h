#pragma once
// SANE's "test" backend as the scanner of a test program, and small helpers for
// the pages it delivers and the dialogs of the scanning library.
#include "platform/scan/scandib.h"
#include "platform/scan/scanlibrary.h"
#include "platform/settings/profile.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QtEndian>
#include <cstdlib>
#include <functional>

namespace scantest {

// SANE reads SANE_CONFIG_DIR once, when it is first initialised in the process,
// so the first call decides the backend's settings for the whole test program:
// two devices, 50 dpi, a colour pattern on a 40 x 30 mm page, and `options`
// (further lines of the backend's configuration).
inline void UseTestScanners(const QByteArray& options)
{
    static const bool ready = [&options] {
        const QString dir = testsupport::MakeTempDir(QStringLiteral("sane"));
        testsupport::WriteBytes(dir + QStringLiteral("/dll.conf"), "test\n");
        testsupport::WriteBytes(dir + QStringLiteral("/test.conf"),
            "number_of_devices 2\n"
            "resolution 50\n"
            "test-picture \"Color pattern\"\n"
            "tl_x 0.0\ntl_y 0.0\n"
            "br_x 40.0\nbr_y 30.0\n"
                + options);
        // No ':' at the end: this folder only, not the system's configuration.
        setenv("SANE_CONFIG_DIR", QFile::encodeName(dir).constData(), 1);
        return true;
    }();
    (void)ready;
}

// The first test device in the mode at 100 dpi from its flatbed (the device keeps
// its source between opens, so the source is always set), as current scanner.
inline void UseTestDevice(int mode)
{
    ScanSettings s;
    s.device = QStringLiteral("test:0");
    s.mode = mode;
    s.resolution = 100;
    s.source = QStringLiteral("Flatbed");
    SaveScanSettings(s);
}

inline void ForgetScanSettings()
{
    for (const char* entry : {"Device", "Mode", "Resolution", "Source"})
        DeleteProfileEntry(QStringLiteral("Scanner"), QLatin1String(entry));
}

// A whole BMP file around a delivered page: the 14-byte file header, then the DIB.
inline QByteArray BmpFileOfDib(const QByteArray& dib)
{
    DibInfo info;
    if (!ReadDibInfo(dib, &info))
        return {};
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<quint32>(quint32(14 + dib.size()), file.data() + 2);
    qToLittleEndian<quint32>(quint32(14 + info.pixelOffset), file.data() + 10);
    return file + dib;
}

// Once the library's next modal dialog shows, lets the test adjust its widgets and
// presses OK (accept) or Cancel.
inline void WhenDialogShows(std::function<void(QDialog*)> adjust, bool accept)
{
    testsupport::WhenModal("QDialog", [adjust, accept](QWidget* w) {
        auto* dialog = static_cast<QDialog*>(w);
        adjust(dialog);
        dialog->findChild<QDialogButtonBox*>()
            ->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
            ->click();
    });
}

} // namespace scantest
