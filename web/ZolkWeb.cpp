// The codec's entry points for the web page, called from its worker through Emscripten's
// ccall: decoding a pasted or dropped thread, and encoding a file into pages. Results go
// back as JSON texts (and file contents as pointers into the module's memory), which the
// worker reads before the next call.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/Encoding.h"
#include "app/ReadingSession.h"
#include "app/TypedSettings.h"
#include "codec/MD5Op.h"
#include "codec/uCodes.h"
#include "platform/ShownText.h"
#include "platform/TError.h"
#include "settings/uSetting.h"

namespace {

// The texts of the thread gathered so far, pasted or picked one forum page at a time, and
// the report of their last reading, against which the next one tells what it added.
TReadingSession gGathered;
TReadingReport gGatheredReport;
// The contents of the complete files that hold, in the order of the JSON's files.
std::vector<std::string> gContents;
std::string gResult;
// The last encoding's pages, one after the other, and where each ends. They are handed to
// the page as they stand, not inside the JSON answer, which would hold a copy of every
// page as a string to be made and parsed again.
std::string gPages;
std::vector<std::uint32_t> gPageEnds;
// A half's part of a compressed stream, made for the page until it has taken it.
THalfPart gPart;
// The stream of the next encoding's compressed content, joined from two halves' parts as
// ZolkStreamRoom made room for it, with their lengths and Adler-32; empty when not given.
std::string gGivenStream;
THalfPart gGivenHalves[2];
// A file read into the module by the worker for the next encoding, and its digest, made a
// piece at a time as the pieces came, up to gReadDigested bytes.
std::string gReadBytes;
TDigestStream gReadDigest;
std::size_t gReadDigested = 0;

void AppendJson(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            const char* hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// What the reading found: every complete file with its size, the incomplete ones with the
// pages they have and miss, what recovery pages did, and each file's text as the window words
// it. Of the incomplete files and of the complete ones that cannot be taken, only those the
// application layer lists cross to the page (a forged thread claims thousands), with their
// counts and the line on the others.
std::string ReadingJson(const TReadingReport& report) {
    std::string out = "{\"files\":[";
    std::size_t listed = 0;
    for (const TFileReport& file : report.Found) {
        if (!file.Failure.empty())
            continue;
        out += listed ? ",{" : "{";
        out += "\"name\":";
        AppendJson(out, file.Name);
        const std::size_t size = gContents[listed++].size();
        out += ",\"size\":" + std::to_string(size);
        out += ",\"sizeText\":";
        AppendJson(out, ChineseSizeText(static_cast<std::int64_t>(size)));
        out += ",\"pages\":" + std::to_string(file.Pages);
        out += ",\"rebuilt\":";
        AppendJson(out, ChineseRebuiltText(file));
        out += ",\"text\":";
        AppendJson(out, ChineseFileText(file));
        out += "}";
    }
    out += "],\"incomplete\":[";
    const std::vector<std::string> labels = ChineseIncompleteLabels(report);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const TFileReport& file = report.Incomplete[i];
        out += i ? ",{" : "{";
        out += "\"name\":";
        AppendJson(out, labels[i]);
        out += ",\"have\":" + std::to_string(file.AtHand());
        out += ",\"pages\":" + std::to_string(file.Pages);
        out += ",\"missing\":";
        AppendJson(out, PageRanges(AbsentPages(file.Missing, file.Damaged)));
        out += ",\"damaged\":";
        AppendJson(out, PageRanges(file.Damaged));
        out += ",\"text\":";
        AppendJson(out, ChineseFileText(file));
        out += "}";
    }
    out += "],\"incompleteCount\":" + std::to_string(report.Incomplete.size());
    out += ",\"unlisted\":";
    AppendJson(out, ChineseUnlistedIncomplete(report));
    out += ",\"failed\":[";
    std::size_t failed = 0;
    for (const TFileReport& file : report.Found) {
        if (file.Failure.empty() || failed++ >= kListedAtMost)
            continue;
        out += failed > 1 ? ",{\"name\":" : "{\"name\":";
        AppendJson(out, file.Name);
        out += ",\"reason\":";
        AppendJson(out, file.ChineseFailure);
        out += ",\"text\":";
        AppendJson(out, ChineseFileText(file));
        out += "}";
    }
    out += "],\"failedCount\":" + std::to_string(failed);
    out += ",\"unlistedFailures\":";
    AppendJson(out, ChineseUnlistedFailures(report));
    out += "}";
    return out;
}

// Texts allocated by the worker with the module's malloc, freed once read (or on any way
// out of the call).
class TGivenTexts {
public:
    TGivenTexts(char** texts, int count) : FTexts(texts), FCount(count) {}
    ~TGivenTexts() { Free(); }
    TGivenTexts(const TGivenTexts&) = delete;
    TGivenTexts& operator=(const TGivenTexts&) = delete;
    void Free() {
        for (int i = 0; i < FCount; ++i)
            std::free(std::exchange(FTexts[i], nullptr));
    }

private:
    char** FTexts;
    int FCount;
};

std::string ErrorJson(const std::string& message) {
    std::string out = "{\"error\":";
    AppendJson(out, message);
    return out + "}";
}

// What the library says of a failure of its own, in the page's words: the page speaks
// Chinese, and the library's text (in English) follows in brackets.
std::string LibraryFailure(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return "内存不足：浏览器给网页的内存不够，请关掉别的网页再试，或用命令行程序";
    return std::string("网页的编解码模块出错了（") + error.what() + "）";
}

// The pages of a small made-up file, encoded with compress and recovery as ZolkEncode
// takes them.
std::string WarmUpPages(const std::string& name, const std::string& bytes, int compress,
                        const char* recovery) {
    TMemorySource source(name, bytes);
    TEncodedFile encoded =
        EncodeAsSettings(source, TSetting(), {compress, 7600, ReadRecoveryPages(recovery)});
    std::string pages;
    for (std::string_view block : encoded.Pages())
        pages += PageText(block);
    return pages;
}

// Runs work, which leaves its answer in gResult, with the helper threads off; a failure
// leaves the error's JSON there instead. Returns the answer.
template <typename TWork>
const char* Answer(TWork work) {
    try {
        AllowSecondCore(false);
        work();
    } catch (const TError& error) {
        gResult = ErrorJson(error.Chinese());
    } catch (const std::exception& error) {
        gResult = ErrorJson(LibraryFailure(error));
    }
    return gResult.c_str();
}

} // namespace

extern "C" {

// Runs the codec's long loops once on a small file, so that the engine has compiled them at
// full speed before the first real job. The engine runs a function in its quick first code
// until it is found to be hot, and a call that has started in that code stays in it until
// it returns: a 100 MiB job is a single call, which would otherwise run its whole length in
// the slower code.
EMSCRIPTEN_KEEPALIVE void ZolkWarmUp() {
    try {
        AllowSecondCore(false);
        std::string bytes;
        std::uint32_t seed = 12345;
        while (bytes.size() < 48 * 1024) {
            seed = seed * 1103515245u + 12345u;
            bytes += static_cast<char>(seed >> 24);
        }
        while (bytes.size() < 96 * 1024)
            bytes += "字节, words and 12345 numbers; ";
        FirstHalfPart(bytes);
        std::string pages =
            WarmUpPages("warm-up.bin", bytes, 2, "1") + WarmUpPages("warm-up.txt", bytes, 0, "0");
        TReadingSession session;
        std::vector<TThreadInput> inputs;
        inputs.push_back(TThreadInput::Given(pages.data(), pages.size(), nullptr));
        TReadOptions options;
        options.TakenAtOnce = true;
        session.Read(std::move(inputs), options);
        for (std::size_t i = 0; i < session.FoundCount(); ++i)
            session.Content(i);
    } catch (const std::exception&) {
        // A warm-up that fails costs only speed; the job that follows says what is wrong.
    }
}

EMSCRIPTEN_KEEPALIVE void ZolkFreePages();

// Reads the texts (count of them, each its own form) as one thread, with the texts gathered
// before when gather is not 0 (and keeps them for the next such reading); returns the JSON
// of what was found, and for a gathered reading what it added ("added"). The texts are
// given up to the reading, which may change them, and are freed here once the contents are
// taken (they come from the module's malloc). The contents of the complete files wait for
// ZolkContent.
EMSCRIPTEN_KEEPALIVE const char* ZolkDecode(char** texts, const std::size_t* sizes, int count,
                                            int gather) {
    TGivenTexts given{texts, count};
    return Answer([&] {
        gContents.clear();
        TReadingSession alone;
        TReadingSession& session = gather ? gGathered : alone;
        gGathered.SetGathering(true);
        {
            // As in the window, no room is made ahead. Each text is given up with an owner
            // that frees it: the files found in a text read alone share it in place, with
            // no chunk copied out of it; several texts are copied as they come.
            std::vector<TThreadInput> inputs;
            for (int i = 0; i < count; ++i) {
                char* text = std::exchange(texts[i], nullptr);
                inputs.push_back(
                    TThreadInput::Given(text, sizes[i], std::shared_ptr<char>(text, std::free)));
            }
            // Every content is taken right after: it is decoded and digested once, then.
            TReadOptions options;
            options.TakenAtOnce = true;
            session.Read(std::move(inputs), options);
        }
        // A file whose content does not hold (a forged one) is not offered, but listed with
        // the reason.
        for (std::size_t i = 0; i < session.FoundCount(); ++i) {
            try {
                gContents.push_back(session.Content(i));
            } catch (const TError&) {
            }
        }
        gResult = ReadingJson(session.Report());
        if (gather) {
            gResult.pop_back();
            gResult += ",\"added\":";
            AppendJson(gResult, ChineseAddedText(gGatheredReport, session.Report()));
            gResult += "}";
            gGatheredReport = session.Report();
        }
        // The contents are taken: the texts the files shared go back to the module (the
        // gathered ones stay for the next reading).
        session.ForgetFound();
    });
}

// Forgets the texts gathered so far: the next gathered reading starts the thread anew.
EMSCRIPTEN_KEEPALIVE void ZolkStartOver() {
    gGathered.StartOver();
    gGatheredReport = TReadingReport();
}

// A text from outside the module (a picked or dropped file's name) as the page may show it:
// {"text": T}, every control and bidirectional character in it made "_".
EMSCRIPTEN_KEEPALIVE const char* ZolkShownText(const char* text) {
    return Answer([&] {
        gResult = "{\"text\":";
        AppendJson(gResult, ShownText(text));
        gResult += "}";
    });
}

// What every block begins with, {"magic": M}: a paste whose plain text holds it is read
// without its HTML flavour, which the browser is slow to hand over.
EMSCRIPTEN_KEEPALIVE const char* ZolkBlockMagic() {
    return Answer([&] {
        gResult = "{\"magic\":";
        AppendJson(gResult, std::string(kBlockMagic));
        gResult += "}";
    });
}

// A size of bytes as the page shows it, in the window's words: {"text": T}. The page gives
// it as a number, which holds every size a file may have (a negative one is 0).
EMSCRIPTEN_KEEPALIVE const char* ZolkSizeText(double bytes) {
    return Answer([&] {
        const double kLargest = 9007199254740992.0; // 2^53, past which a number skips bytes
        const std::int64_t size =
            bytes > 0 ? static_cast<std::int64_t>(bytes < kLargest ? bytes : kLargest) : 0;
        gResult = "{\"text\":";
        AppendJson(gResult, ChineseSizeText(size));
        gResult += "}";
    });
}

// Two sizes of bytes as the page shows them side by side (a file's and the limit):
// {"texts": [A, B]}, in the window's words, or in exact bytes where those would read alike.
EMSCRIPTEN_KEEPALIVE const char* ZolkSizesApart(double first, double second) {
    return Answer([&] {
        const double kLargest = 9007199254740992.0; // 2^53, past which a number skips bytes
        auto bytes = [&](double size) {
            return size > 0 ? static_cast<std::int64_t>(size < kLargest ? size : kLargest) : 0;
        };
        const auto [a, b] = ChineseSizesApart(bytes(first), bytes(second));
        gResult = "{\"texts\":[";
        AppendJson(gResult, a);
        gResult += ",";
        AppendJson(gResult, b);
        gResult += "]}";
    });
}

// The page's settings as typed: the compression mode, the page size and the recovery
// pages, each a text; one not given (null) is the default. Returns {"settings": {"zipMode":
// Z, "pageSize": P, "recoveryPages": R}} when every one holds, else {"problem": the first
// wrong one's message, "invalid": [the names of the wrong ones]}.
EMSCRIPTEN_KEEPALIVE const char* ZolkTypedSettings(const char* zipMode, const char* pageSize,
                                                   const char* recovery) {
    return Answer([&] {
        TSetting setting;
        struct TField {
            const char* Name;
            const char* Text;
            std::optional<std::string> TTypedSettings::*Typed;
        };
        const TField fields[] = {{"pageSize", pageSize, &TTypedSettings::PageSize},
                                 {"recoveryPages", recovery, &TTypedSettings::RecoveryPages},
                                 {"zipMode", zipMode, &TTypedSettings::ZipMode}};
        std::string problem, invalid;
        for (const TField& field : fields) {
            if (field.Text == nullptr)
                continue;
            TTypedSettings typed;
            typed.*field.Typed = std::string(field.Text);
            try {
                ApplyTypedSettings(typed, setting);
            } catch (const TError& error) {
                if (problem.empty())
                    problem = error.Chinese();
                invalid += invalid.empty() ? "\"" : ",\"";
                invalid += std::string(field.Name) + "\"";
            }
        }
        if (!problem.empty()) {
            gResult = "{\"problem\":";
            AppendJson(gResult, problem);
            gResult += ",\"invalid\":[" + invalid + "]}";
            return;
        }
        gResult = "{\"settings\":{\"zipMode\":" + std::to_string(setting.FZipMode) +
                  ",\"pageSize\":" + std::to_string(setting.FPageSize) + ",\"recoveryPages\":";
        AppendJson(gResult, setting.FRecoveryPages);
        gResult += "}}";
    });
}

// The content of complete file i of the last decoding.
EMSCRIPTEN_KEEPALIVE const char* ZolkContent(int i) {
    return gContents.at(static_cast<std::size_t>(i)).data();
}

// Gives the last decoding's contents back, once the page has taken them: the page keeps
// them, and the module's copy would stay beside it until the next decoding.
EMSCRIPTEN_KEEPALIVE void ZolkFreeContents() {
    std::vector<std::string>().swap(gContents);
}

// Where the second half of a content of size bytes begins when the file called name is
// compressed in two halves (ZolkHalfPart), for compress as ZolkEncode takes it; 0 when it
// is not compressed, or compressed whole.
EMSCRIPTEN_KEEPALIVE std::size_t ZolkSecondHalf(const char* name, std::size_t size, int compress) {
    TEncodeOptions options;
    options.ZipMode = compress;
    return CompressesAsSettings(BareName(name), TSetting(), options) ? SecondHalfStart(size) : 0;
}

// Makes the part of the compressed stream of a content's first half (second 0) or second
// half (1), from the half's bytes; returns {"length": L, "size": S, "adler": A} (the part's
// L bytes wait at ZolkPartRaw) or {"error": ...}. Two workers make the two at once.
EMSCRIPTEN_KEEPALIVE const char* ZolkHalfPart(const char* data, std::size_t size, int second) {
    return Answer([&] {
        const std::string_view half(data, size);
        gPart = second ? SecondHalfPart(half) : FirstHalfPart(half);
        gResult = "{\"length\":" + std::to_string(gPart.Raw.size()) +
                  ",\"size\":" + std::to_string(gPart.Size) +
                  ",\"adler\":" + std::to_string(gPart.Adler) + "}";
    });
}

EMSCRIPTEN_KEEPALIVE const char* ZolkPartRaw() {
    return gPart.Raw.data();
}

EMSCRIPTEN_KEEPALIVE void ZolkFreePart() {
    gPart = THalfPart();
}

// Makes room for a file of size bytes that the worker reads for the next encoding, a piece at
// a time; returns where it goes (nothing when the room is not there). Room made before is
// given back.
EMSCRIPTEN_KEEPALIVE char* ZolkReadRoom(std::size_t size) {
    std::string().swap(gReadBytes);
    gReadDigest = TDigestStream();
    gReadDigested = 0;
    try {
        gReadBytes.resize(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return gReadBytes.data();
}

// The next length bytes of the file, from offset on, are in their room: they are digested
// while the next piece is read. A piece out of order leaves the file to be digested whole.
EMSCRIPTEN_KEEPALIVE void ZolkReadPiece(std::size_t offset, std::size_t length) {
    if (offset != gReadDigested || length > gReadBytes.size() - offset) {
        gReadDigested = std::string::npos;
        return;
    }
    gReadDigest.Update(std::string_view(gReadBytes).substr(offset, length));
    gReadDigested += length;
}

// Makes room for the next ZolkEncode's compressed stream, joined from the parts ZolkHalfPart
// made of its two halves: the first part's firstRaw bytes, then the second's secondRaw, for
// halves of firstSize and secondSize bytes with the Adler-32 given. Returns where the first
// part's bytes go, the second's straight after them (nothing when the room is not there).
EMSCRIPTEN_KEEPALIVE char* ZolkStreamRoom(std::size_t firstRaw, std::size_t firstSize,
                                          std::uint32_t firstAdler, std::size_t secondRaw,
                                          std::size_t secondSize, std::uint32_t secondAdler) {
    try {
        gGivenStream.assign(2 + firstRaw + secondRaw + 4, '\0');
    } catch (const std::bad_alloc&) {
        gGivenStream.clear();
        return nullptr;
    }
    gGivenHalves[0] = {std::string(), firstSize, firstAdler};
    gGivenHalves[1] = {std::string(), secondSize, secondAdler};
    return gGivenStream.data() + 2;
}

// Encodes the file's bytes under its name into pages: compress 0 never, 1 by extension,
// 2 always; recovery "N" or "N%". Returns {"count": C, "dataPages": N} (the pages after
// the first N are recovery pages; ZolkPages and ZolkPageEnds hold the C pages) or
// {"error": ...}.
EMSCRIPTEN_KEEPALIVE const char* ZolkEncode(const char* name, const char* data, std::size_t size,
                                            int pageSize, int compress, const char* recovery) {
    // The stream given is taken by this encoding, whatever becomes of it.
    std::string given = std::exchange(gGivenStream, std::string());
    return Answer([&] {
        const TRecoveryPages pages = TypedRecoveryPages(recovery);
        // Progress goes to the page while the encoding runs: the worker is inside this call.
        // (Outside a worker, as under Node.js in the tests, there is no one to tell.)
        // clang-format off
        TEncodeWatch watch{[](int percent) {
            EM_ASM({ if (typeof postMessage === "function") postMessage({progress: $0}); }, percent);
        }, nullptr};
        // clang-format on
        // The bytes are encoded where they are: the page's buffer is the source.
        TMemorySource source(BareName(name), std::string_view(data, size));
        TEncodeOptions options{compress, pageSize, pages};
        if (!given.empty())
            options.Made.Compress = [&](std::string_view content) {
                return CompleteJoinedHalves(std::move(given), gGivenHalves[0], gGivenHalves[1],
                                            content);
            };
        // The file the worker read for it was digested as it was read, when the digest went
        // over all of it.
        if (data == gReadBytes.data() && size == gReadBytes.size() && gReadDigested == size) {
            TDigest digest;
            gReadDigest.Final(digest);
            options.Made.FileId = DigestToHex(digest);
        }
        TEncodedFile encoded = EncodeAsSettings(source, TSetting(), options, nullptr, watch);
        const std::int32_t dataPages = encoded.DataPageCount();
        ZolkFreePages();
        // Room for all the pages at once: growing the text step by step copies it over.
        std::size_t total = 0;
        for (std::string_view block : encoded.Pages())
            total += PageTextSize(block);
        gPages.reserve(total);
        // Each block is given back as its page is made.
        encoded.GiveUpPages([](std::string_view block) {
            AppendPageText(block, gPages);
            gPageEnds.push_back(static_cast<std::uint32_t>(gPages.size()));
        });
        gResult = "{\"count\":" + std::to_string(gPageEnds.size()) +
                  ",\"dataPages\":" + std::to_string(dataPages) + ",\"sizeText\":";
        AppendJson(gResult, ChineseSizeText(static_cast<std::int64_t>(size)));
        gResult += "}";
    });
}

// The last encoding's pages, one after the other (UTF-8: a banner holds the file's name).
EMSCRIPTEN_KEEPALIVE const char* ZolkPages() {
    return gPages.data();
}

// Where each of the last encoding's pages ends in ZolkPages, in bytes.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* ZolkPageEnds() {
    return gPageEnds.data();
}

// Gives the last encoding's pages back, once the page has taken them.
EMSCRIPTEN_KEEPALIVE void ZolkFreePages() {
    std::string().swap(gPages);
    std::vector<std::uint32_t>().swap(gPageEnds);
}

} // extern "C"
