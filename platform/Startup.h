// Settings of the C library that must be in place before a program's main runs: glibc reads
// its tunables only as a program starts.
#pragma once

// Starts the program (argv as main got it) once more with the glibc tunables given, unless
// glibc's tunables are set already, by the person or by the start before; the setting is
// then taken out of the environment again, so that programs started from this one start as
// they would have. Returns only where the program goes on as it is.
void RestartWithTunables(char** argv, const char* tunables);
