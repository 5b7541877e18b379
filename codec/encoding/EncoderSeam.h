// The encoder's one way to the bytes of the source file, which tests and fuzz targets
// replace to have the reading fail or come up short at a point of their choosing.
#pragma once

#include <cstddef>
#include <sys/types.h>

// Reads like read(2): up to size bytes into buffer, 0 at the end, -1 with errno set.
using TSourceReader = ssize_t (*)(int fd, void* buffer, std::size_t size);

// Has the encoder read through reader from now on; returns the reader it used before.
TSourceReader SetSourceReader(TSourceReader reader);
