#include "WindowTexts.h"

#include "platform/ShownText.h"

std::string ChineseClipboardHint(TClipboardHeld held) {
    std::string what;
    switch (held) {
    case TClipboardHeld::Nothing:
        what = "剪贴板是空的。";
        break;
    case TClipboardHeld::Image:
        what = "剪贴板里是图片，不是文字。";
        break;
    case TClipboardHeld::NoText:
        what = "剪贴板里没有文字。";
        break;
    case TClipboardHeld::Text:
        what = "剪贴板里的文字中没有附件页。";
        break;
    }
    return what + "\n\n请在浏览器里打开帖子，按 Ctrl+A 全选、Ctrl+C 复制整页，再按“对剪贴板解码”。"
                  "附件页以“========= ZOLK 附件”开头。";
}

std::string ChineseReplaceQuestion(const std::string& path) {
    return "“" + path + "”已存在，内容不同。要替换它吗？";
}

std::string ChineseRunsCodeQuestion(const std::string& name) {
    return "“" + name +
           "”是程序、脚本或启动器一类的文件，打开它会运行其中的代码。只有在您信任发帖人时才应打开。"
           "\n\n仍然要打开吗？";
}

std::string ChineseCannotOpen(const std::string& name, const std::string& path,
                              bool saveElsewhere) {
    std::string text = "没有能打开“" + name + "”的程序。文件已写入：\n" + path;
    if (saveElsewhere)
        text += "\n\n要把它另存到别处吗？";
    return text;
}

std::string ChineseNoBrowser(const std::string& address) {
    return "没有能打开网页的浏览器。网址已复制到剪贴板：\n" + address;
}

std::string ChineseCookiesInUse(const std::string& path) {
    return path.empty() ? "不使用（帖子不用登录就能看时不需要）" : "正在使用“" + path + "”";
}

std::string ChineseInternalError(const std::string& what) {
    return "程序内部出错，这一步没有做完（" + ShownText(what) + "）。";
}
