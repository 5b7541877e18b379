// Advice to the system about the pages of a large buffer: give back what is no longer
// needed, provide ahead what is about to be written.
#pragma once

// Gives the memory of the whole pages inside [begin, end) back to the system; reading
// them afterwards gives zeros on Linux, and what they held on Windows, where they stay. For
// big buffers of which a part is no longer needed.
void ReleasePages(char* begin, char* end);

// Has the system provide the whole pages inside [begin, end) now, so that the first writes
// into fresh memory do not stop to have them provided one by one; their content does not
// change. For another thread to do ahead of the one that will write.
void PreparePages(char* begin, char* end);
