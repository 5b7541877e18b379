// The desktop services of the window on Windows: the path helper, centring, the program's
// version from its version resource, the shell's "open" and the shell's folder picker.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The path with "\" at its end; an empty path stays empty.
std::string AddTrailingBackslash(const std::string& path);

// Where a window of the given outer size stands centred on a screen of the given size; a
// window larger than the screen gets a negative position.
POINT CenteredPosition(SIZE screen, SIZE frame);
// Centres the window, frame included, on the whole primary screen, and keeps its title bar
// on the screen's work area when it is larger than the screen (a high scale).
void CenterOnScreen(HWND form);

// The running executable's file version (its version resource), zeros without one.
void GetExeVersion(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& release,
                   std::uint16_t& build);
void GetExeVersion(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& release,
                   std::uint16_t& build, bool& preRelease);

// ShellExecute "open" of the file or address, with the executable's folder as working folder
// and SW_SHOW; false when the shell reports that it could not open it.
bool ShellOpen(HWND owner, const std::string& fileName, const std::string& parameters = {});

// The shell's folder picker (only file-system folders, the newer resizable dialog) with title;
// a directory that names no existing folder is cleared first, an existing one preselected.
// True with directory set to the choice when confirmed.
bool SelectFolder(HWND owner, const std::string& title, std::string& directory);
