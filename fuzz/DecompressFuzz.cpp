// DecompressText with any input and any size, against zlib alone: the same bytes or an
// error where zlib fails, never more bytes than asked for and never a hang.
#include <zlib.h>

#include "codec/uCodes.h"
#include "FuzzCommon.h"
#include "platform/TError.h"

namespace {

// zlib's inflate into exactly size bytes, stopping when they are full; false on any error
// or when the stream ends (or the input runs out) first.
bool ModelInflate(std::string_view input, std::string& output) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    bool good = true;
    while (good && stream.avail_out > 0) {
        int status = inflate(&stream, Z_NO_FLUSH);
        good = status == Z_OK || (status == Z_STREAM_END && stream.avail_out == 0);
    }
    inflateEnd(&stream);
    return good;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    // The first four bytes give the size: mostly small, sometimes 0, negative or huge.
    std::int32_t originalSize = static_cast<std::int32_t>(
        data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24);
    if (originalSize > 0 && originalSize <= kMaxFileSize)
        originalSize %= 1 << 20;
    std::string_view input = AsText(data + 4, size - 4);
    std::string result;
    bool good = true;
    try {
        result = TFileFormat::DecompressText(input, originalSize);
    } catch (const TError&) {
        good = false;
    }
    if (originalSize <= 0) {
        FUZZ_CHECK(good && result.empty());
        return 0;
    }
    if (originalSize > kMaxFileSize) {
        FUZZ_CHECK(!good);
        return 0;
    }
    std::string model(static_cast<size_t>(originalSize), '\0');
    bool modelGood = ModelInflate(input, model);
    FUZZ_CHECK(good == modelGood);
    if (good)
        FUZZ_CHECK(result == model);
    // Compressing and decompressing the input gives it back.
    std::string stream = TFileFormat::CompressText(input);
    FUZZ_CHECK(TFileFormat::DecompressText(stream, static_cast<std::int32_t>(input.size())) ==
               input);
    return 0;
}
