// The zlib layer: file contents are carried as one zlib stream (RFC 1950) written at
// level 9 (by libdeflate) and read back by libdeflate or zlib. The stream does not carry its
// uncompressed length; block 0 does.
#include "format/Compression.h"

#include <libdeflate.h>
#include <memory>
#include <zlib.h>

#include "cores/Background.h"
#include "format/FileFormat.h"
#include "platform/TError.h"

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

// Inputs at least this long are compressed in two halves at once.
constexpr size_t kSplitSize = size_t(1) << 20;

// Raw DEFLATE data (RFC 1951) of the input at level 9, ending in a final block. The output
// area is not cleared first: only what the compressor writes is ever touched.
std::string RawDeflate(std::string_view data) {
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(9), libdeflate_free_compressor);
    if (!compressor)
        Fail();
    size_t bound = libdeflate_deflate_compress_bound(compressor.get(), data.size());
    std::unique_ptr<char[]> area(new char[bound]);
    size_t size =
        libdeflate_deflate_compress(compressor.get(), data.data(), data.size(), area.get(), bound);
    if (size == 0)
        Fail();
    return std::string(area.get(), size);
}

// The zlib stream's trailer: the Adler-32 of the input, most significant byte first.
void AppendAdler(std::string& stream, std::uint32_t adler) {
    for (int shift = 24; shift >= 0; shift -= 8)
        stream += static_cast<char>(adler >> shift);
}

// Where the final block of raw DEFLATE data begins, in bits, and how much of the input the
// blocks before it carry; found by inflating the data into a small area used over and
// over (inflate keeps its own window).
void FindFinalBlock(const std::string& raw, std::uint64_t& header, size_t& inputBefore) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK)
        Fail();
    std::unique_ptr<Bytef[]> area(new Bytef[kPieceSize]);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    stream.avail_in = static_cast<uInt>(raw.size());
    header = 0;
    inputBefore = 0;
    // With Z_BLOCK, inflate stops at the end of every block (data_type + 128) and tells,
    // in the low six bits of data_type, how many bits it read ahead but did not use; once
    // it reads the final block's header, data_type has 64 added.
    for (;;) {
        if (stream.avail_out == 0) {
            stream.next_out = area.get();
            stream.avail_out = static_cast<uInt>(kPieceSize);
        }
        int status = inflate(&stream, Z_BLOCK);
        if ((status != Z_OK && status != Z_STREAM_END) || (stream.data_type & 64))
            break;
        if (stream.data_type & 128) {
            header = std::uint64_t(stream.total_in) * 8 - (stream.data_type & 63);
            inputBefore = stream.total_out;
        }
    }
    bool final = (stream.data_type & 64) != 0;
    inflateEnd(&stream);
    if (!final)
        Fail();
}

// Raw DEFLATE data of the input at level 9 that goes on from bits already written: it
// starts with the given leading bits (fewer than 8), refers back into the dictionary, and
// ends not with a final block but byte-aligned after an empty stored block (zlib's sync
// flush), so that more blocks can follow it.
std::string ContinuingDeflate(std::string_view input, std::string_view dictionary, int leadBits,
                              int leadValue) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        Fail();
    if (!dictionary.empty())
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                             static_cast<uInt>(dictionary.size()));
    deflatePrime(&stream, leadBits, leadValue);
    uLong bound = deflateBound(&stream, static_cast<uLong>(input.size())) + 16;
    std::unique_ptr<Bytef[]> area(new Bytef[bound]);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = area.get();
    stream.avail_out = static_cast<uInt>(bound);
    int status = deflate(&stream, Z_SYNC_FLUSH);
    bool whole = status == Z_OK && stream.avail_in == 0;
    deflateEnd(&stream);
    if (!whole)
        Fail();
    return std::string(reinterpret_cast<char*>(area.get()), stream.total_out);
}

// The first half's raw stream made ready for the second half's to follow it: its blocks
// before its final one; then the input of that final block compressed again so that it goes
// on from the bits before it and ends on a byte boundary. The second half's blocks then
// follow whole. (Stored blocks align to bytes, so only whole bytes are moved.)
std::string OpenFirstHalf(const std::string& first, std::string_view input, size_t half) {
    std::uint64_t header = 0;
    size_t before = 0;
    FindFinalBlock(first, header, before);
    size_t window = std::min<size_t>(before, 32768);
    int leadBits = static_cast<int>(header % 8);
    int leadValue = static_cast<unsigned char>(first[header / 8]) & ((1 << leadBits) - 1);
    std::string joined = first.substr(0, header / 8);
    joined += ContinuingDeflate(input.substr(before, half - before),
                                input.substr(before - window, window), leadBits, leadValue);
    return joined;
}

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

std::size_t SecondHalfStart(std::size_t size) {
    return size < kSplitSize ? 0 : size / 2;
}

THalfPart FirstHalfPart(std::string_view firstHalf) {
    return {OpenFirstHalf(RawDeflate(firstHalf), firstHalf, firstHalf.size()), firstHalf.size(),
            libdeflate_adler32(1, firstHalf.data(), firstHalf.size())};
}

THalfPart SecondHalfPart(std::string_view secondHalf) {
    return {RawDeflate(secondHalf), secondHalf.size(),
            libdeflate_adler32(1, secondHalf.data(), secondHalf.size())};
}

std::string JoinHalves(const THalfPart& first, const THalfPart& second, std::string_view data) {
    std::string stream(2, '\0');
    stream.reserve(2 + first.Raw.size() + second.Raw.size() + 4);
    stream += first.Raw;
    stream += second.Raw;
    stream.append(4, '\0');
    return CompleteJoinedHalves(std::move(stream), first, second, data);
}

std::string CompleteJoinedHalves(std::string stream, const THalfPart& first,
                                 const THalfPart& second, std::string_view data) {
    const std::size_t half = SecondHalfStart(data.size());
    const std::uint32_t adler = libdeflate_adler32(1, data.data(), data.size());
    // Each half's Adler-32 is made where it is compressed; joined, they must give the
    // whole's, so that halves made of other bytes never go out as this content.
    if (half == 0 || first.Size != half || second.Size != data.size() - half ||
        adler32_combine(first.Adler, second.Adler, static_cast<z_off_t>(second.Size)) != adler ||
        stream.size() < 6)
        throw TError("The compressed halves are not those of the content",
                     "压缩好的两半不是这个内容的");
    stream[0] = '\x78';
    stream[1] = '\xDA';
    stream.resize(stream.size() - 4);
    AppendAdler(stream, adler);
    return stream;
}

std::string CompressText(std::string_view data) {
    const std::size_t half = SecondHalfStart(data.size());
    if (half == 0) {
        std::string stream = "\x78\xDA" + RawDeflate(data);
        AppendAdler(stream, libdeflate_adler32(1, data.data(), data.size()));
        return stream;
    }
    // Two halves compressed side by side on both cores, then joined bit for bit into one
    // stream. The second half cannot refer back into the first, which costs a few bytes at
    // the seam.
    THalfPart second;
    TBackground back([&] { second = SecondHalfPart(data.substr(half)); });
    // The first half's stream is opened for the second while the second is still being made.
    THalfPart first = FirstHalfPart(data.substr(0, half));
    back.Join();
    return JoinHalves(first, second, data);
}

std::string DecompressText(std::string_view data, std::int32_t originalSize) {
    if (originalSize <= 0)
        return {};
    if (originalSize > kMaxFileSize)
        throw FileTooLarge();
    // DEFLATE gives at most 258 bytes for every two bits of a stream (1032 for a byte), so a
    // size beyond that cannot come out of this stream: refused before the memory is taken.
    constexpr std::int64_t kMostPerByte = 1032, kLeeway = 1024;
    if (originalSize > static_cast<std::int64_t>(data.size()) * kMostPerByte + kLeeway)
        Fail();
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

std::string TFileFormat::CompressText(std::string_view data) {
    return ::CompressText(data);
}

std::string TFileFormat::DecompressText(std::string_view data, std::int32_t originalSize) {
    return ::DecompressText(data, originalSize);
}
