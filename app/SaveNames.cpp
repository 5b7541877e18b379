#include "SaveNames.h"

#include "platform/FileIo.h"
#include "platform/TError.h"

void TSaveNames::Check(const std::string& name, const std::string& path,
                       const std::string& line) const {
    if (FTaken.count(FileNameKey(name)) != 0)
        throw TError("Cannot create file \"" + path +
                         "\". An earlier file of the same text has this name",
                     "“" + path +
                         "”未保存：同一段文字中前面的一个文件已用了这个名字。"
                         "请在列表中选中“" +
                         line + "”，用“保存...”以别的名字保存。");
}

void TSaveNames::Take(const std::string& name) {
    FTaken.insert(FileNameKey(name));
}
