// Windows only: the UTF-8 texts of the program as the wide texts of the Win32 calls, and
// back; the system's own texts for its error numbers; Big5 through the system's code page.
#pragma once
#ifdef _WIN32

#include <string>

// UTF-8 to UTF-16; a byte that is not valid UTF-8 becomes U+FFFD.
std::wstring Utf8ToWide(const std::string& utf8);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string WideToUtf8(const std::wstring& wide);
// The system's text for a Win32 error number (GetLastError's), without the closing period
// and line break.
std::string Win32Reason(unsigned long errorNumber);
// The C library's error number nearest to a Win32 one, for callers that speak errno.
int ErrnoOf(unsigned long errorNumber);
// Big5 bytes to UTF-8 through the system's code page 950; bytes it cannot read become its
// default character.
std::string Big5ToUtf8(const std::string& big5);

#endif
