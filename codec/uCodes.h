// The attachment codec's public header: everything the application layer and the front ends
// use of it, and the one codec header they include. The units' own headers below are the
// library's; tests and benchmarks reach into them, front ends do not. Beside this one, the
// block digest (MD5Op.h) is a module of its own at the top, for whoever checks a digest.
//
// The folders show the layers, from the bottom up, each building only on those before it
// (tests/layering_check.py keeps the order):
//   kernels/   the processor-specific SIMD paths, the check that picks them, and the
//              digest's step table
//   cores/     work split over two cores
//   MD5Op      the block digest (beside this header)
//   digest/    the block digest many messages at a time, and digests that follow a buffer
//              being filled
//   format/    the block and recovery layouts, the marker search, the text codec, names,
//              compression and the attachment record (TFileFormat), which reads blocks
//   recovery/  recovery blocks: made beside the data blocks, read and applied when pages are
//              lost
//   encoding/  a file becomes the sealed blocks of its pages
//   reading/   a thread's text becomes found files: the working text, the collector, the
//              text forms of the web, the tolerant reading, the content and its saving, the
//              reader that runs them all, and the page numbers of what is missing
//
// Only what the layers above use is included here.
// Texts and data are byte strings (std::string) with an explicit length.
#pragma once

#include "cores/Background.h"
#include "encoding/Encoder.h"
#include "format/BlockLayout.h"
#include "format/Compression.h"
#include "format/FileFormat.h"
#include "format/MagicSearch.h"
#include "format/Names.h"
#include "reading/Collector.h"
#include "reading/Content.h"
#include "reading/PageNumbers.h"
#include "reading/TextForms.h"
#include "reading/ThreadReader.h"
#include "reading/WorkingText.h"
#include "recovery/Recovery.h"
