#include "TApplication.h"
#include "uMain.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TForm1 form;
    try {
        form.FormCreate();
    } catch (...) {
        TApplication::ShowCurrentException();
    }
    form.show();
    return application.exec();
}
