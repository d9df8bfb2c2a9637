// The executable. Until the main frame exists it shows a plain window with the
// application's title.
#include "pipeline/import/storageformat.h"
#include "pipeline/sources/mhtwriter.h"
#include "platform/fs/volumes.h"
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <cstdlib>
#include <ctime>

namespace {

// The plain window that stands for the main frame until the shell provides it.
class PlainMainWindow final : public IMainWindow
{
public:
    explicit PlainMainWindow(QWidget* window)
        : m_window(window)
    {
    }
    QWidget* Widget() override { return m_window.data(); }

private:
    QPointer<QWidget> m_window;
};

} // namespace

int main(int argc, char** argv)
{
    // The whole process works in Japanese time, whatever the machine is set to.
    setenv("TZ", "JST-9", 1);
    tzset();
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tavrenco"));
    QApplication::setApplicationName(AppTitle());

    QMainWindow window;
    window.setWindowTitle(AppTitle());
    window.resize(1024, 720);

    // Every implementation the upper layers lend the lower ones, in one place.
    // Seams not listed yet (the main frame, the browser's dialogs, the shell's
    // transfer and folder-information hosts) answer with their substitutes.
    // They stay until the process ends, past anything that may still show a box.
    static MessageBoxSink messageBoxes;
    static PlainMainWindow mainWindow(&window);
    static VolumeProvider systemVolumes;
    static StorageFormatDescriber storageFormats;
    static CHtml2Mht webArchiver;
    RegisterSeams(SeamSet()
                      .set<IMessageSink>(&messageBoxes)
                      .set<IMainWindow>(&mainWindow)
                      .set<VolumeProvider>(&systemVolumes)
                      .set<IImageFileDescriber>(&storageFormats)
                      .set<IMhtWriter>(&webArchiver));

    window.show();
    return app.exec();
}
