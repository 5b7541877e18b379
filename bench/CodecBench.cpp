// Throughput of the codec's stages over sizes from one page to 100 MiB.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "codec/MD5Op.h"
#include "codec/uCodes.h"
#include "digest/MD5Lanes.h"
#include "format/TextCodec.h"
#include "kernels/Base64Kernels.h"

namespace {

// The fixed seed gives the same bytes on every run, so timings can be compared. Whole 8-byte words
// are filled; a shorter tail stays zero, such as the last 4 of 7700 bytes.
std::string RandomBytes(size_t size) {
    std::mt19937_64 random(42);
    std::string bytes(size, '\0');
    // Adding to i, rather than subtracting from the unsigned size, keeps a size below 8 from
    // wrapping round.
    for (size_t i = 0; i + 8 <= size; i += 8) {
        std::uint64_t value = random();
        std::memcpy(&bytes[i], &value, 8);
    }
    return bytes;
}

// Text that compresses about as well as source code does.
std::string TextBytes(size_t size) {
    std::string text;
    std::mt19937 random(7);
    const char* words[] = {"static ", "const ",     "int ",  "return ", "struct ",
                           "{\n",     "}\n",        "value", "size_t ", "(void)",
                           ";\n",     "#include <", "> ",    "if (",    "x"};
    while (text.size() < size)
        text += words[random() % 15];
    // The last word may run past the size; cutting it makes the length exact.
    text.resize(size);
    return text;
}

// The same name gives the same path, so two files in use at once need different names.
std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("zolkbench-" + name)).string();
}

// Call it after the timing loop, when iterations() is final. The bytes given are those of one
// iteration.
void SetBytes(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Digest(benchmark::State& state) {
    std::string data = RandomBytes(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(DigestHex(data));
    SetBytes(state, data.size());
}

// range(0) is an index into the available kernels, so each kernel digests the same 64 pages.
void BM_DigestManyPages(benchmark::State& state) {
    const TDigestKernel kernel = AvailableDigestKernels().at(state.range(0));
    std::string data = RandomBytes(7700 * 64);
    std::vector<std::string_view> pages;
    // The pages are views into data, which must outlive them and keep its buffer. The last starts
    // at 63 * 7700 = 485100 and ends exactly at 492800.
    for (size_t i = 0; i < 64; ++i)
        pages.push_back(std::string_view(data).substr(i * 7700, 7700));
    std::vector<TDigestValue> digests(pages.size());
    for (auto _ : state)
        DigestMany(pages.data(), pages.size(), DigestsOf(digests), kernel);
    // The argument is a bare index, so the label tells which kernel a result belongs to.
    state.SetLabel(kernel.Name);
    SetBytes(state, data.size());
}

void BM_Base64Encode(benchmark::State& state) {
    std::string data = RandomBytes(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Base64Encode(data));
    SetBytes(state, data.size());
}

// The rate counts the Base64 text read, not the bytes it yields, so it is about a third higher
// than one counted as BM_Base64Encode counts.
void BM_Base64Decode(benchmark::State& state) {
    std::string text = Base64Encode(RandomBytes(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Base64Decode(text));
    SetBytes(state, text.size());
}

#if ZOLK_KERNELS
// Each decoding kernel over a chunk of a page, in the cache, as the collector meets chunks.
void BM_Base64DecodeKernel(benchmark::State& state) {
    const TBase64Kernel kernel = AvailableBase64Kernels().at(state.range(0));
    // 5700 bytes make 1900 groups of four characters: 7600, the page size the file benchmarks
    // encode with.
    std::string text = Base64Encode(RandomBytes(5700));
    // Four characters decode to three bytes, so a buffer as long as the text has room to spare.
    std::string out(text.size(), '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    for (auto _ : state)
        benchmark::DoNotOptimize(kernel.Decode(in, text.size(), out.data()));
    state.SetLabel(kernel.Name);
    SetBytes(state, text.size());
}
#endif

void BM_Compress(benchmark::State& state) {
    std::string text = TextBytes(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(TFileFormat::CompressText(text));
    SetBytes(state, text.size());
}

// The stream is made once, untimed. The rate counts the plain text, as in BM_Compress, so the two
// can be compared.
void BM_Decompress(benchmark::State& state) {
    std::string text = TextBytes(state.range(0));
    std::string stream = TFileFormat::CompressText(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TFileFormat::DecompressText(stream, static_cast<std::int32_t>(text.size())));
    SetBytes(state, text.size());
}

// A file of the size on disk, encoded; range(1) says whether it is compressed.
struct TEncoded {
    std::string Path, Content, Text;
    TEncoded(size_t size, bool compress) {
        Path = TempPath(std::to_string(size) + (compress ? ".txt" : ".bin"));
        Content = compress ? TextBytes(size) : RandomBytes(size);
        // The stream is a temporary, closed at the end of this statement, so the content is
        // flushed before EncodeFile reads the file.
        std::ofstream(Path, std::ios::binary) << Content;
        TFileFormat record;
        record.FFileName = Path;
        record.SetCompressed(compress);
        record.EncodeFile(7600);
        for (const TChunk& block : record.FBlocks)
            Text += PageText(block);
    }
    // The file stays until the object goes, because BM_EncodeFile reads it again in every
    // iteration.
    ~TEncoded() { std::filesystem::remove(Path); }
};

void BM_EncodeFile(benchmark::State& state) {
    TEncoded file(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        // A new record each time keeps the blocks of one iteration out of the next; making and
        // destroying it is timed too.
        TFileFormat record;
        record.FFileName = file.Path;
        record.SetCompressed(state.range(1) != 0);
        record.EncodeFile(7600);
        benchmark::DoNotOptimize(record.FBlocks.data());
    }
    // The content's size is counted, not the longer page text, here and in BM_Collect and BM_Save,
    // so their rates share one measure.
    SetBytes(state, file.Content.size());
}

void BM_Collect(benchmark::State& state) {
    TEncoded file(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        TFoundFiles found;
        DecodeText(file.Text, found);
        benchmark::DoNotOptimize(found.data());
    }
    SetBytes(state, file.Content.size());
}

void BM_Save(benchmark::State& state) {
    TEncoded file(state.range(0), state.range(1) != 0);
    TFoundFiles found;
    // Decoding happens once, outside the loop, so only the saving is timed. If it found nothing,
    // at(0) would throw rather than time an empty run.
    DecodeText(file.Text, found);
    std::string target = TempPath("saved");
    for (auto _ : state)
        found.at(0)->SaveToFile(target);
    std::filesystem::remove(target);
    SetBytes(state, file.Content.size());
}

// A thread written to keep the collector busy: blocks of one file id, each sealed with a
// valid digest, whose chunk lengths claim the rest of the text and whose counts change from
// block to block. The time per byte stays flat as the text grows.
std::string HostileThread(size_t size) {
    const std::string fileId(32, 'E');
    std::string text;
    // The size is checked before each pair of blocks, so the text can end up to a pair longer than
    // asked.
    for (std::int32_t i = 0; text.size() < size; ++i) {
        std::int32_t count = 3000 - (i % 2); /* K, K-1, K, ... */
        // The page number runs from 1 to 2998 and starts over, staying below the smaller count,
        // 2999. The body's 66 characters and the digest's 32 make the 98 in front; the block below
        // has four more, hence 102. A changed field needs these numbers changed too.
        std::string body = FormatHex(98, 8) + "01" + fileId + FormatHex(count, 8) +
                           FormatHex(1 + i % 2998, 8) + "7FFFFFFF"; /* chunk length */
        // The digest covers the body without kBlockMagic, so the body must be complete before it
        // is sealed.
        text += std::string(kBlockMagic) + body + DigestHex(body);
        std::string honest = FormatHex(102, 8) + "01" + fileId + FormatHex(count, 8) +
                             FormatHex(1 + i % 2998, 8) + FormatHex(4, 8) + "YWJj";
        text += std::string(kBlockMagic) + honest + DigestHex(honest) + "\r\n";
    }
    return text;
}

void BM_CollectHostile(benchmark::State& state) {
    std::string text = HostileThread(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        TFoundFiles found;
        benchmark::DoNotOptimize(DecodeText(text, found));
    }
    SetBytes(state, text.size());
    // The fit uses the size asked for, while the rate above uses the text's real length.
    state.SetComplexityN(state.range(0));
}

// A thread of files known only by one recovery block each, as a forger may post them: each
// is rebuilt, checked against its id and reported. The time per file stays flat as their
// number grows.
std::string RecoveryOnlyThread(std::int64_t files) {
    std::string text;
    for (std::int64_t i = 0; i < files; ++i) {
        // The number makes each content, and so each file id, different; equal ones would count as
        // one file.
        std::string content = "file " + std::to_string(i);
        std::string payload = Base64Encode(content);
        TRecoverySource source;
        source.FileId = DigestHex(content);
        // Even "file 79999" is only 16 characters in Base64, so each payload is a single chunk,
        // matching the one data page and one recovery page planned below.
        source.Chunks = CutPayload(payload, 100);
        source.PageSize = 100;
        source.Name = Base64Encode("f" + std::to_string(i) + ".txt");
        // Only the recovery block goes into the text. The data page is left out, which forces the
        // reader to rebuild it.
        text += MakeRecoveryBlocks(source, PlanRecovery(1, 1)).at(0) + "\r\n";
    }
    return text;
}

void BM_ReadRecoveryOnlyFiles(benchmark::State& state) {
    std::string text = RecoveryOnlyThread(state.range(0));
    for (auto _ : state) {
        TThreadReader reader;
        reader.Add(text);
        TReading reading;
        reader.Finish(reading);
        // Finish must have filled the reading first, and back() needs at least one file found; the
        // smallest run has 1250.
        benchmark::DoNotOptimize(reading.RecoveryOf(reading.Found.back()->FFileId));
    }
    SetBytes(state, text.size());
    // N is the number of files here, not bytes, so a linear fit means a flat time per file.
    state.SetComplexityN(state.range(0));
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    for (int64_t size : {int64_t(7600), int64_t(1) << 20, int64_t(16) << 20, int64_t(100) << 20})
        benchmark->Arg(size);
    benchmark->Unit(benchmark::kMillisecond);
}

// Gives pairs of size and compress flag, in the order the benchmarks read them as range(0) and
// range(1). Compression stops at 16 MiB, so 100 MiB runs only uncompressed: seven pairs in all.
void FileSizes(benchmark::internal::Benchmark* benchmark) {
    for (int64_t size : {int64_t(1) << 10, int64_t(1) << 20, int64_t(16) << 20, int64_t(100) << 20})
        for (int64_t compress : {0, 1})
            if (!(compress && size > (int64_t(16) << 20)))
                benchmark->Args({size, compress});
    benchmark->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_Digest)->Apply(Sizes);
// DenseRange includes both ends, hence the - 1: three kernels would give 0, 1 and 2.
BENCHMARK(BM_DigestManyPages)->DenseRange(0, static_cast<int>(AvailableDigestKernels().size()) - 1);
BENCHMARK(BM_Base64Encode)->Apply(Sizes);
BENCHMARK(BM_Base64Decode)->Apply(Sizes);
// The portable decoder, always last, is what BM_Base64Decode measures where no kernel runs;
// a build without kernels has none of the others.
#if ZOLK_KERNELS
BENCHMARK(BM_Base64DecodeKernel)
    ->DenseRange(0, static_cast<int>(AvailableBase64Kernels().size()) - 2);
#endif
BENCHMARK(BM_Compress)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeFile)->Apply(FileSizes);
BENCHMARK(BM_Collect)->Apply(FileSizes);
BENCHMARK(BM_Save)->Apply(FileSizes);
// Runs at 256 KiB, 1, 4 and 16 MiB, and fits the times to a straight line.
BENCHMARK(BM_CollectHostile)
    ->RangeMultiplier(4)
    ->Range(int64_t(256) << 10, int64_t(16) << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The library puts powers of the multiplier between the two ends, so the runs have 1250, 4096,
// 16384, 65536 and 80000 files.
BENCHMARK(BM_ReadRecoveryOnlyFiles)
    ->RangeMultiplier(4)
    ->Range(1250, 80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
