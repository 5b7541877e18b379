#include "Output.h"

#include <cerrno>
#include <filesystem>

#include "platform/FileIo.h"
#include "platform/FsPath.h"

void CheckWritten(std::ostream& out) {
    if (out.good())
        return;
    int error = errno != 0 ? errno : EIO;
    throw TOutputError("Cannot write standard output. " + SystemReason(error),
                       "不能写入标准输出：" + SystemReason(error));
}

void MakeFolder(const std::string& folder) {
    std::error_code failed;
    std::filesystem::create_directories(FsPath(folder), failed);
    if (failed)
        throw FileError(kCreateFolder, folder, failed.message());
}
