// The attachment codec, whole: the text codec, the block format and its record, the
// encoder, the line-break rule, the collector, the content and its saving, and the reading
// of a thread from text to found files. Each unit has a header of its own; this one
// gathers them for the front ends.
//
// Texts and data are byte strings (std::string) with an explicit length.
#pragma once

#include "BlockLayout.h"
#include "Collector.h"
#include "Compression.h"
#include "Content.h"
#include "Encoder.h"
#include "FileFormat.h"
#include "Names.h"
#include "Reader.h"
#include "Recovery.h"
#include "Report.h"
#include "TextCodec.h"
#include "TextForms.h"
#include "Tolerant.h"
#include "WorkingText.h"
