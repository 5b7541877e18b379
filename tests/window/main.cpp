// The window's tests, one class after the other under one application object.
#include "WindowTest.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    int failed = RunFormTest(argc, argv);
    failed += RunDecodeTabTest(argc, argv);
    failed += RunSettingTabTest(argc, argv);
    failed += RunThreadTabTest(argc, argv);
    return failed;
}
