// Settings of the C library that must be in place before a program's main runs: glibc reads
// its tunables only as a program starts; on Windows, the arguments and the standard streams.
#pragma once

#include <string>
#include <vector>

// Starts the program (argv as main got it) once more with the glibc tunables given, unless
// glibc's tunables are set already, by the person or by the start before; the setting is
// then taken out of the environment again, so that programs started from this one start as
// they would have. Returns only where the program goes on as it is (always on Windows).
void RestartWithTunables(char** argv, const char* tunables);

// The program's arguments after its name, as UTF-8 texts: argv on Linux, the wide command
// line on Windows (whatever the code page).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// On Windows: standard input, output and error in binary mode (text mode turns LF into
// CR LF and ends input at a 0x1A byte), and std::cout and std::cerr, where they are a
// console, written through the console's own call, so that Chinese shows whatever its code
// page. Nothing elsewhere.
void PrepareStandardStreams();
