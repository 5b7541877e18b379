// The window's tests, one class after the other under one application object.
#include "WindowTest.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    int failed = RunWholeWindowTest(argc, argv);
    failed += RunEncodeTabTest(argc, argv);
    failed += RunEncodePostTest(argc, argv);
    failed += RunDecodeTabTest(argc, argv);
    failed += RunDecodeInputsTest(argc, argv);
    failed += RunSettingTabTest(argc, argv);
    return failed;
}
