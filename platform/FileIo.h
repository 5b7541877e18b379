// Whole-file reading and writing with the error texts that the person sees.
#pragma once

#include <string>
#include <string_view>

// Reads the whole file. Throws TError "Cannot open file "<path>". <reason>" when the
// file cannot be opened or read.
std::string ReadWholeFile(const std::string& path);

// Writes data as the whole content of the file at path, replacing any file there.
// The data goes into a new file in the same folder first, is flushed to disk, and only
// then takes the place of the old file, so a failed or short write (a full disk, say)
// leaves an existing file as it was. A symbolic link at path is replaced, not followed.
// The new file has the usual permissions of a new file and never an executable bit.
// Throws TError "Cannot create file "<path>". <reason>" or
// "Cannot write file "<path>". <reason>"; nothing is left behind then.
void WriteFileAtomically(const std::string& path, std::string_view data);

// The text the system gives for the error number, as in the messages above.
std::string SystemReason(int errorNumber);
