// The help tab's link: the product's web page opened by the shell, and its address on the
// clipboard when nothing opens it.
#include "app/WindowTexts.h"
#include "Dialogs.h"
#include "uMain.h"

void TForm1::Label9Click() {
    if (Dialogs().ShellOpen(FHandle, ZOLK_HOMEPAGE))
        return;
    CopyOwnText(ZOLK_HOMEPAGE);
    Dialogs().Message(FHandle, Title(), ChineseNoBrowser(ZOLK_HOMEPAGE), MB_ICONINFORMATION);
}
