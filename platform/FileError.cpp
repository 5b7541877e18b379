// The errors of file actions, the same on every system (FileIo.h).
#include "FileIo.h"

TError FileError(const TFileAction& action, const std::string& path, const std::string& reason,
                 const std::string& chineseReason) {
    return TError(std::string(action.English) + " \"" + path + "\". " + reason,
                  std::string(action.Chinese) + "“" + path + "”：" +
                      (chineseReason.empty() ? reason : chineseReason));
}

TError FileError(const TFileAction& action, const std::string& path, int errorNumber) {
    return FileError(action, path, SystemReason(errorNumber));
}
