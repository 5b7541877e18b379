// The zlib layer: file contents are carried as one zlib stream (RFC 1950) written at
// level 9. The stream does not carry its uncompressed length; block 0 does.
#include "uCodes.h"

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

class TDeflater {
public:
    TDeflater() {
        if (deflateInit(&FStream, Z_BEST_COMPRESSION) != Z_OK)
            Fail();
    }
    ~TDeflater() { deflateEnd(&FStream); }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;
    z_stream* operator->() { return &FStream; }
    z_stream* Get() { return &FStream; }

private:
    z_stream FStream{};
};

} // namespace

std::string TFileFormat::CompressText(std::string_view data) {
    TDeflater deflater;
    // The bound holds the whole stream, so one call with the finish flush completes it.
    std::string result(deflateBound(deflater.Get(), static_cast<uLong>(data.size())), '\0');
    deflater->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    deflater->avail_in = static_cast<uInt>(data.size());
    deflater->next_out = reinterpret_cast<Bytef*>(result.data());
    deflater->avail_out = static_cast<uInt>(result.size());
    if (deflate(deflater.Get(), Z_FINISH) != Z_STREAM_END)
        Fail();
    result.resize(deflater->total_out);
    return result;
}

std::string TFileFormat::DecompressText(std::string_view data, std::int32_t originalSize) {
    if (originalSize <= 0)
        return {};
    if (originalSize > kMaxFileSize)
        throw TError("文件太大了，不能超过100M");
    std::string result(static_cast<size_t>(originalSize), '\0');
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
