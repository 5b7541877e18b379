// The encoder over a source whose reading fails, comes up short or runs out of memory at a
// point the fuzz input chooses, and whose pages' taker may fail at a chosen page. Either
// the encoding succeeds and its blocks decode to the content, or it ends in an error and
// the previous blocks stay; the background digest never reads memory that has gone (the
// sanitizers tell).
#include <cerrno>
#include <new>

#include "codec/MD5Op.h"
#include "codec/uCodes.h"
#include "encoding/EncoderSeam.h"
#include "FuzzCommon.h"
#include "FuzzProgram.h"
#include "platform/FileIo.h"
#include "platform/TError.h"

namespace {

// The fault the next encoding meets, counted in calls of the reader.
enum TFault { kNone, kError, kShorter, kOutOfMemory, kTrickle };
TFault gFault = kNone;
int gFaultAt = 0;
int gReads = 0;

ssize_t FaultyRead(int fd, void* buffer, std::size_t size) {
    if (gFault != kNone && gReads++ >= gFaultAt) {
        switch (gFault) {
        case kError:
            errno = EIO;
            return -1;
        case kShorter:
            return 0;
        case kOutOfMemory:
            throw std::bad_alloc();
        case kTrickle:
            size = std::min<std::size_t>(size, 1 + gReads * 4099 % 65536); // short reads
            break;
        case kNone:
            break;
        }
    }
    return read(fd, buffer, size);
}

// The content of the source: bytes of the input, or more made from them, up to a size that
// the encoder reads in two pieces, with the digest running beside the reading.
std::string MakeContent(TFuzzProgram& program) {
    std::string seed = program.Bytes(64);
    if (seed.empty())
        seed.push_back('x');
    std::size_t size = program.Pick<std::size_t>(
        {seed.size(), seed.size(), std::size_t(64) << 10, (std::size_t(2) << 20) + 3, 200000});
    std::string content;
    content.reserve(size);
    while (content.size() < size)
        content.append(seed, 0, std::min(seed.size(), size - content.size()));
    return content;
}

// The content that the blocks give back through the collector.
std::string Decoded(const std::vector<TChunk>& blocks) {
    std::string text;
    for (const TChunk& block : blocks)
        text += PageText(block);
    TFoundFiles found;
    DecodeText(text, found);
    FUZZ_CHECK(found.size() == 1);
    return RecordContent(*found[0]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TSourceReader kInstalled = SetSourceReader(FaultyRead);
    (void)kInstalled;
    TFuzzProgram program(data, size);
    TFuzzFolder folder;
    FUZZ_CHECK(!folder.Path().empty());

    // A record that holds the blocks of an earlier file.
    TFileFormat record;
    record.FFileName = folder.Path() + "/earlier.txt";
    WriteFileAtomically(record.FFileName, "earlier");
    gFault = kNone;
    record.EncodeFile(7600);
    const std::vector<TChunk> earlier = record.FBlocks;

    std::string content = MakeContent(program);
    record.FFileName = folder.Path() + "/source.bin";
    WriteFileAtomically(record.FFileName, content);
    record.SetCompressed(program.Choose(2) == 0);
    std::int32_t pageSize = program.Pick<std::int32_t>({7600, 1000, 76, 3, 1, 0, -5});
    if (content.size() > 4096 && pageSize > 0 && pageSize < 76)
        pageSize = 7600; // millions of blocks would only measure the allocator
    gFault = static_cast<TFault>(program.Choose(5));
    gFaultAt = program.Choose(4);
    gReads = 0;
    const int failAtPage = program.Choose(2) == 0 ? -1 : program.Byte();
    int pages = 0;
    bool done = false;
    try {
        if (failAtPage < 0)
            done = record.EncodeFile(pageSize);
        else {
            EncodeRecord(record, pageSize, [&](const std::string&) {
                if (pages++ == failAtPage)
                    throw TError("the pages cannot be written");
            });
            done = true;
        }
    } catch (const TError&) {
    } catch (const std::bad_alloc&) {
    }
    gFault = kNone;
    if (!done) {
        FUZZ_CHECK(record.FBlocks == earlier);
        return 0;
    }
    FUZZ_CHECK(record.FFileId == DigestHex(content));
    FUZZ_CHECK(Decoded(record.FBlocks) == content);
    return 0;
}
