// The zlib layer: file contents are carried as one zlib stream (RFC 1950) written at
// level 9 (by libdeflate) and read back by libdeflate or zlib. The stream does not carry its uncompressed length; block 0 does.
#include "uCodes.h"

#include <libdeflate.h>
#include <memory>
#include <zlib.h>

#include "TError.h"

namespace {

constexpr size_t kPieceSize = 65536;

// zlib's own message is not passed on: every failure reads "Error".
[[noreturn]] void Fail() {
    throw TError("Error");
}

class TInflater {
public:
    TInflater() {
        if (inflateInit(&FStream) != Z_OK)
            Fail();
    }
    ~TInflater() { inflateEnd(&FStream); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;
    z_stream* operator->() { return &FStream; }
    z_stream* Get() { return &FStream; }

private:
    z_stream FStream{};
};

bool DecompressWhole(std::string_view data, std::string& result) {
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    size_t produced = 0;
    return decompressor &&
           libdeflate_zlib_decompress(decompressor.get(), data.data(), data.size(), result.data(),
                                      result.size(), &produced) == LIBDEFLATE_SUCCESS &&
           produced == result.size();
}

} // namespace

std::string TFileFormat::CompressText(std::string_view data) {
    // libdeflate writes the same stream format (78 DA at level 9) about twice as fast as
    // zlib does.
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(9), libdeflate_free_compressor);
    if (!compressor)
        Fail();
    std::string result(libdeflate_zlib_compress_bound(compressor.get(), data.size()), '\0');
    size_t size = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(),
                                           result.data(), result.size());
    if (size == 0)
        Fail();
    result.resize(size);
    return result;
}

std::string TFileFormat::DecompressText(std::string_view data, std::int32_t originalSize) {
    if (originalSize <= 0)
        return {};
    if (originalSize > kMaxFileSize)
        throw TError("文件太大了，不能超过100M");
    std::string result(static_cast<size_t>(originalSize), '\0');
    // A whole stream of exactly the size decompresses in one call; anything else (a longer
    // stream, trailing bytes, damage) takes zlib's path, which stops where the result is
    // full and looks no further.
    if (DecompressWhole(data, result))
        return result;
    TInflater inflater;
    inflater->next_out = reinterpret_cast<Bytef*>(result.data());
    inflater->avail_out = static_cast<uInt>(result.size());
    size_t fed = 0;
    // Stops as soon as the result is full: the first originalSize bytes are the content,
    // and input beyond them is not looked at. A stream that ends, or input that runs out,
    // before that is an error rather than a result with bytes nobody decompressed.
    while (inflater->avail_out > 0) {
        if (inflater->avail_in == 0) {
            if (fed == data.size())
                Fail();
            size_t piece = std::min(kPieceSize, data.size() - fed);
            inflater->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + fed));
            inflater->avail_in = static_cast<uInt>(piece);
            fed += piece;
        }
        int status = inflate(inflater.Get(), Z_NO_FLUSH);
        // Z_BUF_ERROR with input used up only asks for the next piece.
        bool wantsInput = status == Z_BUF_ERROR && inflater->avail_in == 0;
        if (status == Z_NEED_DICT || (status < 0 && !wantsInput))
            Fail();
        if (status == Z_STREAM_END && inflater->avail_out > 0)
            Fail();
    }
    return result;
}
