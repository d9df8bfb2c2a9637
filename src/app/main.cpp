// The executable. Until the main frame exists it shows a plain window with the
// application's title.
#include "pipeline/import/storageformat.h"
#include "pipeline/sources/mhtwriter.h"
#include "platform/ui/messagebox.h"
#include "store/items/itemproperties.h"

#include <QApplication>
#include <QLocale>
#include <QMainWindow>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv)
{
    // The whole process works in Japanese time, whatever the machine is set to.
    setenv("TZ", "JST-9", 1);
    tzset();
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));

    QApplication app(argc, argv);
    // The store shows an item's file format through the pipeline's tables.
    SetImageFileDescriber(&GetImageFileDescription);
    // Web pages taken in are archived by the real writer, not the stand-in.
    RegisterHtml2MhtWriter();
    QApplication::setOrganizationName(QStringLiteral("Tavrenco"));
    QApplication::setApplicationName(AppTitle());

    QMainWindow window;
    window.setWindowTitle(AppTitle());
    window.resize(1024, 720);
    SetMainWindow(&window);
    window.show();
    return app.exec();
}
