#include <cerrno>
#include <cstring>
#include <iostream>
#include <unistd.h>

#include "Cli.h"
#include "platform/FileIo.h"
#include "platform/Startup.h"

// Big buffers are filled far faster in transparent huge pages, and glibc's malloc asks for
// them only when told so at start.
constexpr const char* kTunables = "glibc.malloc.hugetlb=1";

int main(int argc, char** argv) {
    RestartWithTunables(argv, kTunables);
    RemoveNewFilesOnSignals();
    std::ios::sync_with_stdio(false); // gives the streams new buffers: first
    PrepareStandardStreams();
    int status = RunCli(ProgramArguments(argc, argv), std::cin, std::cout, std::cerr,
                        isatty(STDERR_FILENO) == 1);
    // RunCli has flushed standard output; closing it is the last chance for the system to
    // report a write that failed on the way.
    if (close(STDOUT_FILENO) != 0 && errno != EBADF && status != kExitUsage) {
        std::cerr << "zolkattach: Cannot write standard output. " << std::strerror(errno) << '\n';
        return kExitFailed;
    }
    return status;
}
