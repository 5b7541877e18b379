// The folder where the program puts files that it hands to other programs.
#pragma once

#include <string>

// A folder of this user's own, created when missing: $XDG_RUNTIME_DIR/zolkattach, or
// ~/.cache/zolkattach/open when there is no runtime folder. It must be a real folder (no
// symbolic link) owned by the user and closed to everybody else; an empty text when no
// such folder can be had. On Windows: "zolkattach" in the system's temporary folder of the
// user (GetTempPath's).
std::string PrivateTempFolder();

// The folder of this user's own where the program keeps what it may lose (what a post has
// done, for the post that goes on later), sub inside it, created when missing and closed
// to others: $XDG_CACHE_HOME/zolkattach/sub, ~/.cache/zolkattach/sub without it; on Windows
// zolkattach\sub in the user's local application data folder (%LOCALAPPDATA%). Empty when
// no such folder can be had.
std::string UserCacheFolder(const std::string& sub);
