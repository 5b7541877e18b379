// The help tab's link: the product's web page opened by the shell, and its address on the
// clipboard when nothing opens it.
#include "Dialogs.h"
#include "uMain.h"

void TForm1::Label9Click() {
    if (Dialogs().ShellOpen(FHandle, ZOLK_HOMEPAGE))
        return;
    CopyOwnText(ZOLK_HOMEPAGE);
    Dialogs().Message(FHandle, Title(),
                      std::string("没有能打开网页的浏览器。网址已复制到剪贴板：\n") + ZOLK_HOMEPAGE,
                      MB_ICONINFORMATION);
}
