#include "Layout.h"

#include "online/PostSteps.h"

const std::vector<TControlEntry>& WindowLayout() {
    // Tab pages fill the page control: their place is its display area, set when made.
    static const std::vector<TControlEntry> layout = {
        {"Pages", TKind::PageControl, nullptr, 8, 8, 601, 569, "", true},
        {"tabEncode", TKind::TabPage, "Pages", 0, 0, 0, 0, "编码 (&E)", true},
        {"TabDecode", TKind::TabPage, "Pages", 0, 0, 0, 0, "解码 (&D)", true},
        {"tabHelp", TKind::TabPage, "Pages", 0, 0, 0, 0, "帮助 (&H)", true},
        {"tabSetting", TKind::TabPage, "Pages", 0, 0, 0, 0, "设置 (&S)", true},

        // The encode tab. lFile stands right before eFileName, so that its key (Alt+F)
        // reaches the field; labels take no focus, so the keyboard order stays as designed.
        {"bBrowse", TKind::Button, "tabEncode", 392, 10, 89, 25, "浏览 (&B) ...", true},
        {"lFile", TKind::Label, "tabEncode", 8, 16, 54, 12, "文件 (&F):", true},
        {"eFileName", TKind::Edit, "tabEncode", 72, 12, 313, 20, "", true},
        {"bEncode", TKind::Button, "tabEncode", 488, 10, 89, 25, "编码 (&C)", true},
        {"Panel1", TKind::Panel, "tabEncode", 0, 40, 585, 489, "", true},
        {"mText", TKind::Memo, "Panel1", 8, 8, 569, 433, "", true},
        {"bFirst", TKind::Button, "Panel1", 8, 456, 33, 25, "9", true},
        {"bPrev", TKind::Button, "Panel1", 48, 456, 33, 25, "3", true},
        {"lInfo", TKind::Label, "Panel1", 88, 462, 161, 13, "共0页， 当前第0页", true},
        {"bNext", TKind::Button, "Panel1", 256, 456, 33, 25, "4", true},
        {"bLast", TKind::Button, "Panel1", 296, 456, 33, 25, ":", true},
        {"bCopy", TKind::Button, "Panel1", 344, 456, 75, 25, "拷贝", true},
        {"bCopyAndNext", TKind::Button, "Panel1", 432, 456, 145, 25, "拷贝并转下一页", true},
        // Between the text and the buttons below it: whose pages these are.
        {"lPagesOf", TKind::Label, "Panel1", 8, 442, 569, 13, "", false},
        // The encode tab's controls fill it as designed: the post's button stands in the free
        // room at the right end of the tabs' row, shown while the encode tab is (its top and
        // height are the row's, measured when laid out).
        {"bPost", TKind::Button, "Pages", 480, 2, 117, 19, kChinesePostButton, false},

        // The decode tab, top to bottom and left to right, the design's order kept among its
        // own controls.
        {"bEnFromClipbrd", TKind::Button, "TabDecode", 8, 16, 137, 25, "对剪贴板解码", true},
        {"bDecodeFiles", TKind::Button, "TabDecode", 152, 16, 137, 25, "从文件解码 (&L)...", false},
        {"cbGather", TKind::CheckBox, "TabDecode", 304, 20, 150, 17, "累积多次解码 (&G)", false},
        {"bStartOver", TKind::Button, "TabDecode", 464, 16, 105, 25, "重新开始 (&N)", false},
        {"bDecodeUrl", TKind::Button, "TabDecode", 152, 48, 137, 25, "从网址解码 (&U)...", false},
        {"lFoundFiles", TKind::Label, "TabDecode", 8, 56, 90, 12, "发现 0 个文件：", true},
        {"lbFiles", TKind::ListBox, "TabDecode", 8, 80, 433, 449, "", true},
        {"bSave", TKind::Button, "TabDecode", 464, 120, 105, 25, "保存...", true},
        {"bSaveAll", TKind::Button, "TabDecode", 464, 160, 105, 25, "全部保存到...", true},
        {"bOpen", TKind::Button, "TabDecode", 464, 80, 105, 25, "打开...", true},
        // Below the buttons: every file seen, its pages and what it misses; under it what the
        // last save did.
        {"mMissing", TKind::Memo, "TabDecode", 456, 200, 129, 261, "", false},
        {"lSaved", TKind::Label, "TabDecode", 456, 465, 129, 64, "", false},

        // The help tab.
        {"Label5", TKind::Label, "tabHelp", 0, 8, 593, 33, "ZOLK 附件工具", true},
        {"Label4", TKind::Label, "tabHelp", 8, 56, 60, 12, "文件版本：", true},
        {"lVersion", TKind::Label, "tabHelp", 80, 56, 48, 12, "lVersion", true},
        {"Label8", TKind::Label, "tabHelp", 368, 56, 90, 12, "作者：zolk", true},
        {"Label7", TKind::Label, "tabHelp", 8, 80, 108, 12, "支持的格式版本： 1", true},
        {"Label9", TKind::Label, "tabHelp", 368, 80, 168, 12, "网页：" ZOLK_HOMEPAGE, true},
        {"Memo1", TKind::Memo, "tabHelp", 8, 112, 577, 417, "", true},

        // The settings tab.
        {"GroupBox1", TKind::GroupBox, "tabSetting", 8, 56, 577, 105, " 压缩方式 ", true},
        {"cbZipMode", TKind::DropDown, "GroupBox1", 16, 24, 177, 20, "", true},
        {"Label1", TKind::Label, "GroupBox1", 16, 56, 318, 12,
         "自动压缩时，以下文件后缀名的文件不压缩（以 | 分割）：", true},
        {"eZipExcept", TKind::Edit, "GroupBox1", 16, 72, 545, 20, "", true},
        {"Label2", TKind::Label, "tabSetting", 8, 180, 60, 12, "分页大小：", true},
        {"ePageSize", TKind::Edit, "tabSetting", 80, 176, 121, 20, "", true},
        {"Label3", TKind::Label, "tabSetting", 232, 180, 276, 12,
         "ZOLK上设置7600比较合适，如果太大，帖子发不上。", true},
        {"lRecoveryPages", TKind::Label, "tabSetting", 8, 212, 60, 12, "恢复页：", false},
        {"eRecoveryPages", TKind::Edit, "tabSetting", 80, 208, 121, 20, "", false},
        {"lRecoveryHint", TKind::Label, "tabSetting", 232, 212, 345, 12,
         "页数（如 2）或数据页的百分比（如 10%），0 为不写。", false},
        {"bSaveSetting", TKind::Button, "tabSetting", 8, 16, 97, 25, "保存 (&V)", true},
        // Beside it: the edits dropped, and whether the save went through or the tab holds
        // edits not saved yet.
        {"bDiscardSetting", TKind::Button, "tabSetting", 120, 16, 97, 25, "放弃修改 (&R)", false},
        {"lSettingSaved", TKind::Label, "tabSetting", 232, 22, 353, 14, "", false},
        // Under the fields: why a value typed is refused, with what is valid, as soon as its
        // field is left.
        {"lSettingInvalid", TKind::Label, "tabSetting", 8, 240, 577, 40, "", false},
    };
    return layout;
}
