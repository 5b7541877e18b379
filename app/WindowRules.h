// Rules that every window of the program keeps alike, whatever draws it.
#pragma once

#include <string>

// The error display's text: the message with a full stop "." added when its last character
// (UTF-8) sorts after "."; the project's own Chinese messages end in their own full stop
// "。", which is left as it is.
std::string WithFullStop(const std::string& message);

// Whether opening the file with the system's default program could run code from it, by its
// name or its first bytes: programs, scripts, launchers, installers and the like. A window
// asks the person first.
bool RunsCodeByName(const std::string& path);
bool RunsCodeByContent(const std::string& path);
