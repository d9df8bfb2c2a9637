// The executable: every implementation the upper layers lend the lower ones is
// registered here, then the application object runs the start-up, the event loop
// and the exit.
#include "pipeline/import/storageformat.h"
#include "pipeline/sources/mhtwriter.h"
#include "platform/fs/volumes.h"
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"
#include "shell/app/orrindaapp.h"

#include <QApplication>
#include <QMainWindow>

namespace {

// The application object's main window, once it is made.
class AppMainWindow final : public IMainWindow
{
public:
    explicit AppMainWindow(const COrrindaApp& app)
        : m_app(app)
    {
    }
    QWidget* Widget() override { return m_app.MainWnd(); }

private:
    const COrrindaApp& m_app;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    COrrindaApp theApp(QApplication::arguments().mid(1));

    // Every implementation the upper layers lend the lower ones, in one place.
    // Seams not listed yet (the main frame, the browser's dialogs, the shell's
    // transfer and folder-information hosts) answer with their substitutes.
    // They stay until the process ends, past anything that may still show a box.
    static MessageBoxSink messageBoxes;
    static AppMainWindow mainWindow(theApp);
    static VolumeProvider systemVolumes;
    static StorageFormatDescriber storageFormats;
    static CHtml2Mht webArchiver;
    RegisterSeams(SeamSet()
                      .set<IMessageSink>(&messageBoxes)
                      .set<IMainWindow>(&mainWindow)
                      .set<VolumeProvider>(&systemVolumes)
                      .set<IImageFileDescriber>(&storageFormats)
                      .set<IMhtWriter>(&webArchiver));

    return theApp.Run();
}
