#include "Startup.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

void RestartWithTunables(char** argv, const char* tunables) {
    const char* set = std::getenv("GLIBC_TUNABLES");
    if (set != nullptr) {
        // The start before set them: they are in force now, and for this program alone.
        if (std::strcmp(set, tunables) == 0)
            unsetenv("GLIBC_TUNABLES");
        return;
    }
    setenv("GLIBC_TUNABLES", tunables, 1);
    execv("/proc/self/exe", argv); // only returns when it failed: go on as we are
    unsetenv("GLIBC_TUNABLES");
}
