#include "platform/FileIo.h"
#include "platform/Startup.h"
#include "TApplication.h"
#include "uMain.h"

int main(int argc, char** argv) {
    RestartWithTunables(argv, kWindowTunables);
    TApplication application(argc, argv);
    RemoveNewFilesOnSignals();
    TApplication::setDesktopFileName(QStringLiteral("zolkattach"));
    TForm1 form;
    // No event is being delivered yet, so notify would not catch this.
    try {
        form.FormCreate();
    } catch (...) {
        TApplication::ShowCurrentException();
    }
    if (application.arguments().size() > 1)
        form.OpenFileArgument(application.arguments().at(1));
    form.show();
    return application.exec();
}
