// The desktop services of the window on Windows: the path helper, centring, the program's
// version from its version resource, the shell's "open" and the shell's folder picker.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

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

// Where a dialog opens when nothing else is known: the person's download folder, else the
// desktop, whichever is there, else the profile folder.
std::string PersonsFolder();

// The width in pixels of text in the control's font.
int TextWidth(HWND control, const std::wstring& text);
// The text shortened in its middle with "…" to width in the control's font; whole where it
// fits.
std::wstring ElideMiddle(HWND control, const std::wstring& text, int width);
// The text cut into lines of at most width in the control's font: after a blank (never a
// no-break space) or beside a Chinese character where it can, anywhere where a part is wider
// than a line; each line after the first begins with hanging.
std::vector<std::wstring> WrapText(HWND control, const std::wstring& text, int width,
                                   const std::wstring& hanging = {});
