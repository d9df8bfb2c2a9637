#pragma once
// Configurable fakes of the platform's seams. Install them with a ScopedSeams:
//     testsupport::FakeVolumes volumes;
//     ScopedSeams seams(SeamSet().set<VolumeProvider>(&volumes));
// The message sink's fake is testsupport::MessageRecorder (testenv.h), which
// installs itself.
#include "platform/fs/volumes.h"
#include "platform/ui/messagebox.h"

#include <QStringList>

namespace testsupport {

// A fake that installs itself as the implementation of its seam while it lives
// (a ScopedSeams of its own), for fixtures that hold one fake throughout:
//     testsupport::Installed<IMainFrame, testsupport::FakeMainFrame> frame;
template <class Seam, class Fake> class Installed : public Fake
{
private:
    ScopedSeams m_seams{SeamSet().set<Seam>(this)};
};

// The main window as the lower layers see it: the widget the test names.
class FakeMainWindow : public IMainWindow
{
public:
    QWidget* widget = nullptr;
    QWidget* Widget() override { return widget; }
};

// Volumes by mount point: a path lies on the mounted volume with the longest root
// that holds it, and on `otherPaths` when none does (a fixed disk at "/" unless
// the test says otherwise).
class FakeVolumes : public VolumeProvider
{
public:
    FakeVolumes();

    QList<VolumeInfo> mounted;
    std::optional<VolumeInfo> otherPaths;
    // What freeBytes answers for any path.
    std::optional<quint64> free;
    // Every path asked about, in order.
    mutable QStringList asked;

    void mount(const QString& root, quint32 serial, DriveType type,
        const QString& device = QStringLiteral("/dev/sdz1"), const QString& label = QString());

    std::optional<VolumeInfo> volumeOf(const QString& path) const override;
    QList<VolumeInfo> mountedVolumes() const override { return mounted; }
    std::optional<quint64> freeBytes(const QString& path) const override;
};

} // namespace testsupport
