// A whole thread of blocks that the fuzz input describes field by field (file id from a
// small set, count, index, length, chunk length, original size, flags, name, payload,
// repetitions and the text between), every block sealed with a valid digest, so that
// everything behind the digest check is reached. The text is collected, and read in a
// session of the application layer whose save plan saves every file found into a folder
// that already holds a file. Whatever the blocks claim:
// - the run ends normally, holds no more chunk entries than the text could fill and no
//   more chunk characters than the text has;
// - the run that digests a file on the way finds the same files, and its digest is theirs;
// - the reading pipeline, handed the text whole or in two parts, with its helper threads or
//   without them (as the web page reads), finds what the collector finds in the text's
//   working text; read tolerantly, it finds that first and unchanged,
//   and only complete files besides;
// - the thread saved as a page of the web (HTML in UTF-16, or in quoted-printable MHTML),
//   read tolerantly in pieces, finds every complete file that the characters a block may
//   hold of the thread give, and only files that match their ids;
// - a file whose every true page stands in the thread beside pages a stranger sealed with
//   its id (other counts, other content for its places, another name) is always found
//   whole, by the collector and by the session;
// - recovery blocks, true, lost or lying, many files known by them alone, or one claiming
//   millions of pages and groups, rebuild only files that match their ids, and every report
//   (pages missing or damaged, what the recovery blocks lack) stays bounded by the text;
// - every file saved matches its id and holds 1 byte to 100 MiB, under its own name; every
//   file not saved has its failure in the report, and the report stays bounded by the text;
// - nothing is written outside the folder, nothing is left behind in it, and the file that
//   was there stays as it was.
#include <algorithm>
#include <memory>
#include <sys/stat.h>

#include "app/ReadingSession.h"
#include "ChunkViews.h"
#include "codec/MD5Op.h"
#include "codec/uCodes.h"
#include "cores/Background.h"
#include "FollowedDigest.h"
#include "format/TextCodec.h"
#include "FuzzCommon.h"
#include "FuzzProgram.h"
#include "platform/FileIo.h"
#include "platform/TError.h"
#include "SameFiles.h"
#include "WebFormsOf.h"

namespace {

// The files a thread may carry: their content, and their payloads plain and compressed.
struct TKnownFile {
    std::string Content, FileId, Plain, Packed;
};

const std::vector<TKnownFile>& KnownFiles() {
    static const std::vector<TKnownFile> files = [] {
        std::string random(700, '\0');
        std::uint32_t state = 12345;
        for (char& byte : random)
            byte = static_cast<char>((state = state * 1103515245 + 12345) >> 16);
        std::string text;
        while (text.size() < 3000)
            text += "the same line of forum text, again and again\r\n";
        std::vector<TKnownFile> known;
        for (const std::string& content : {std::string("abc"), random, text, std::string()})
            known.push_back({content, DigestHex(content), Base64Encode(content),
                             Base64Encode(TFileFormat::CompressText(content))});
        // An id that no content has, over the first file's payload.
        known.push_back({"abc", std::string(32, 'E'), known[0].Plain, known[0].Packed});
        return known;
    }();
    return files;
}

// Names as they reach a receiver, the GBK bytes before Base64.
const char* const kNames[] = {"a.txt",
                              ".bashrc",
                              "..",
                              ".",
                              "",
                              "../../outside",
                              "dup.txt",
                              "dup.txt",
                              "existing.txt",
                              "a\x01\x62",
                              "\xD6\xD0\xCE\xC4.txt",
                              "..hidden",
                              "/etc/passwd",
                              "c:\\x\\y.bin"};

std::string Hex(std::int64_t value, int width) {
    return FormatHex(static_cast<std::int32_t>(value), width);
}

// How the thread carries each known file: its page size, compression and name. Blocks
// made from it agree with each other unless a lie is told.
struct TEncoding {
    const TKnownFile* File;
    std::int64_t PageSize;
    bool Compressed;
    std::string Name; // Base64 of the GBK name

    const std::string& Payload() const { return Compressed ? File->Packed : File->Plain; }
    std::int64_t Count() const {
        auto size = static_cast<std::int64_t>(Payload().size());
        return std::max<std::int64_t>(1, (size + PageSize - 1) / PageSize);
    }
};

std::vector<TEncoding> PlanEncodings(TFuzzProgram& program) {
    std::vector<TEncoding> plan;
    for (const TKnownFile& file : KnownFiles())
        plan.push_back({&file, program.Pick<std::int64_t>({7600, 2, 3, 100, 1, 5, 64, 1000}),
                        program.Choose(3) == 0,
                        Base64Encode(kNames[program.Choose(std::size(kNames))])});
    return plan;
}

// The fields of one block before it is sealed; any of them may lie.
struct TBlockDraft {
    std::string FileId;
    std::int64_t Count = 1, Index = 0, Flags = 0, NameLength = 0, OriginalSize = 0;
    std::int64_t ChunkLength = 0;
    std::string Name, Chunk;
    std::int64_t LengthChange = 0; // added to the right length field
    std::int64_t Length = -2;      // a length claimed outright, unless -2
};

TBlockDraft TrueBlock(const TEncoding& encoding, std::int64_t index) {
    TBlockDraft draft;
    draft.FileId = encoding.File->FileId;
    draft.Count = encoding.Count();
    draft.Index = index;
    draft.Flags = encoding.Compressed ? 1 : 0;
    draft.Name = encoding.Name;
    draft.NameLength = static_cast<std::int64_t>(draft.Name.size());
    draft.OriginalSize = static_cast<std::int64_t>(encoding.File->Content.size());
    const std::string& payload = encoding.Payload();
    auto first = static_cast<size_t>(std::clamp<std::int64_t>(
        index * encoding.PageSize, 0, static_cast<std::int64_t>(payload.size())));
    draft.Chunk = payload.substr(first, static_cast<size_t>(encoding.PageSize));
    draft.ChunkLength = static_cast<std::int64_t>(draft.Chunk.size());
    return draft;
}

// Has one field of the draft lie, as the program chooses.
void Lie(TBlockDraft& draft, TFuzzProgram& program, const std::vector<TEncoding>& plan) {
    const std::int64_t count = draft.Count, size = draft.OriginalSize;
    switch (program.Choose(11)) {
    case 0:
        draft.Count = program.Pick<std::int64_t>(
            {1, count - 1, count + 1, 2, 0, -1, 0x7FFFFFFF, 0x80000000LL, 200});
        break;
    case 1:
        draft.Index = program.Pick<std::int64_t>({0, count, count - 1, -1, 0x7FFFFFFF, 7});
        break;
    case 2:
        draft.LengthChange = program.Pick<std::int64_t>({1, -1, 40, -8, 8, 32});
        break;
    case 3:
        draft.Length = program.Pick<std::int64_t>({98, 97, 0x7FFFFFFF, 0x80000000LL, -1, 140});
        break;
    case 4:
        draft.ChunkLength = program.Pick<std::int64_t>(
            {0x7FFFFFFF, draft.ChunkLength + 1, draft.ChunkLength - 1, 0, -1});
        break;
    case 5:
        draft.OriginalSize = program.Pick<std::int64_t>(
            {0, -1, kMaxFileSize + 1, kMaxFileSize, 0x7FFFFFFF, size + 1, size - 1});
        break;
    case 6:
        draft.Flags = program.Byte();
        break;
    case 7:
        draft.NameLength = program.Byte();
        break;
    case 8:
        draft.Chunk = program.Bytes(48);
        draft.ChunkLength = static_cast<std::int64_t>(draft.Chunk.size());
        break;
    case 9: // another file's id over this payload
        draft.FileId = plan[program.Choose(plan.size())].File->FileId;
        break;
    default: // a chunk of this file as another encoding cuts it
        draft.Chunk = TrueBlock(plan[program.Choose(plan.size())], draft.Index).Chunk;
        draft.ChunkLength = static_cast<std::int64_t>(draft.Chunk.size());
        break;
    }
}

// The block text of the draft, sealed with a valid digest whatever its fields claim: the
// body is cut or filled to what its length field says.
std::string Sealed(const TBlockDraft& draft) {
    std::string rest = "01" + draft.FileId + Hex(draft.Count, 8) + Hex(draft.Index, 8);
    if (draft.Index == 0) {
        rest += Hex(draft.Flags, 2);
        if (draft.Flags & 2)
            rest += std::string(32, 'X'); /* extra field */
        rest += Hex(draft.NameLength, 2) + draft.Name;
        if (draft.Flags & 1)
            rest += Hex(draft.OriginalSize, 8);
    }
    rest += Hex(draft.ChunkLength, 8) + draft.Chunk;
    auto right = static_cast<std::int64_t>(8 + rest.size() + 32);
    std::int64_t length = draft.Length != -2 ? draft.Length : right + draft.LengthChange;
    std::string body = Hex(length, 8) + rest;
    if (length >= 40 && length < 4096)
        body.resize(static_cast<size_t>(length - 32), 'A');
    return std::string(kBlockMagic) + body + DigestHex(body);
}

// What stands between and around the blocks.
std::string Between(TFuzzProgram& program) {
    switch (program.Choose(6)) {
    case 0:
        return "";
    case 1:
        return "\r\n";
    case 2:
        return "\r\nReply from someone: thanks!\r\n";
    case 3:
        return "ZOLKAttM";
    case 4:
        return std::string(kBlockMagic) + "00000062";
    default:
        return program.Bytes(32);
    }
}

// Posted as a page (80-character lines, CR LF) or as the bare block.
std::string Posted(const std::string& block, TFuzzProgram& program) {
    return program.Choose(2) == 0 ? PageText(block) : block;
}

// The recovery blocks of the encoding, for a plan the program chooses; one of them may be
// sealed again with one field lying (offsets from the marker).
std::string RecoveryBlocks(const TEncoding& encoding, TFuzzProgram& program) {
    TRecoverySource source;
    source.FileId = encoding.File->FileId;
    source.PageSize = static_cast<std::int32_t>(encoding.PageSize);
    source.Chunks = CutPayload(encoding.Payload(), source.PageSize);
    source.Flags = encoding.Compressed ? 1 : 0;
    source.Name = encoding.Name;
    source.OriginalSize = static_cast<std::int32_t>(encoding.File->Content.size());
    auto count = static_cast<std::int32_t>(encoding.Count());
    std::vector<std::string> blocks = MakeRecoveryBlocks(
        source, PlanRecovery(count, 1 + static_cast<std::int32_t>(program.Choose(8))));
    std::string text;
    for (std::string& block : blocks) {
        if (program.Choose(4) == 0)
            continue; // lost
        if (program.Choose(4) == 0) {
            std::size_t at = program.Pick<std::size_t>({50, 58, 66, 74, 82, 84, 92, 94, 126, 130});
            std::string field = program.Pick<std::string>({"0", "1", "F", "00000001", "FF"});
            if (at + field.size() + 32 <= block.size()) {
                block.replace(at, field.size(), field);
                std::string body = block.substr(8, block.size() - 40);
                block = block.substr(0, 8) + body + DigestHex(body);
            }
        }
        text += Posted(block, program) + Between(program);
    }
    return text;
}

// A recovery block of a couple of hundred characters claiming as many pages and groups as
// the program picks, after blanks that may give the claim room: the report of its file must
// stay a screenful however much it claims.
std::string ClaimingRecoveryBlock(TFuzzProgram& program) {
    const std::int32_t claimed = program.Pick<std::int32_t>({300, 4000, 0x7FFFFF, 2});
    const std::int32_t groups = program.Pick<std::int32_t>({claimed, 1, (claimed + 253) / 254});
    std::string fileId =
        program.Choose(2) == 0 ? std::string(32, 'C') : KnownFiles()[program.Choose(3)].FileId;
    std::string body = Hex(0, 8) + "01" + fileId + Hex(claimed, 8) + Hex(1, 8) + Hex(claimed, 8) +
                       Hex(groups, 8) + "01" +
                       Hex(program.Choose(static_cast<std::size_t>(groups)), 8) + "00" +
                       std::string(32, 'D') + "00" + "07YS50eHQ" + Hex(2, 8) + "AA";
    body.replace(0, 8, Hex(static_cast<std::int64_t>(body.size() + 32), 8));
    return std::string(program.Pick<std::size_t>({0, 5000, 20000}), ' ') +
           std::string(kRecoveryMagic) + body + DigestHex(body) + "\r\n";
}

// Files known only by one recovery block each, as a forger may post many: small contents
// of their own, each rebuilt whole from its block.
std::string RecoveryOnlyFiles(TFuzzProgram& program) {
    std::string text;
    for (std::size_t i = 1 + program.Choose(20); i > 0; --i) {
        std::string content = "only a recovery page " + std::to_string(program.Byte());
        std::string payload = Base64Encode(content);
        TRecoverySource source;
        source.FileId = DigestHex(content);
        source.PageSize = program.Pick<std::int32_t>({100, 7, 1});
        source.Chunks = CutPayload(payload, source.PageSize);
        source.Name = Base64Encode(kNames[program.Choose(std::size(kNames))]);
        auto count = static_cast<std::int32_t>(source.Chunks.size());
        for (const std::string& block :
             MakeRecoveryBlocks(source, PlanRecovery(count, count + program.Choose(2))))
            text += Posted(block, program) + Between(program);
    }
    return text;
}

// The file whose every true page a thread may carry beside pages a stranger sealed with its
// id; no other step posts anything of its id.
const TKnownFile& ContestedFile() {
    static const TKnownFile file = [] {
        std::string content(1500, '\0');
        std::uint32_t state = 777;
        for (char& byte : content)
            byte = static_cast<char>((state = state * 1103515245 + 12345) >> 16);
        content += std::string(1500, 'c');
        return TKnownFile{content, DigestHex(content), Base64Encode(content),
                          Base64Encode(TFileFormat::CompressText(content))};
    }();
    return file;
}

// A page a stranger seals with the contested file's id: another count, other content for a
// place of the true count, or the true page 1's chunk under another name.
std::string ForgedPage(const TEncoding& encoding, TFuzzProgram& program, std::int64_t index) {
    TBlockDraft draft = TrueBlock(encoding, index);
    switch (program.Choose(4)) {
    case 0:
        draft.Chunk = program.Bytes(48);
        break;
    case 1: // the same content as another page size cuts it
        draft.Chunk = TrueBlock({encoding.File, program.Pick<std::int64_t>({7, 50, 333}),
                                 encoding.Compressed, encoding.Name},
                                index)
                          .Chunk;
        break;
    case 2:
        draft.Name = Base64Encode(kNames[program.Choose(std::size(kNames))]);
        draft.NameLength = static_cast<std::int64_t>(draft.Name.size());
        draft.Chunk += program.Bytes(4);
        break;
    default:
        draft.Flags ^= 1;
        break;
    }
    draft.ChunkLength = static_cast<std::int64_t>(draft.Chunk.size());
    return Sealed(draft);
}

// Pages of another count under the contested file's id, complete or not.
std::string ForgedEncoding(const TEncoding& encoding, TFuzzProgram& program) {
    TBlockDraft draft = TrueBlock(encoding, 0);
    draft.Count = program.Pick<std::int64_t>({1, 2, encoding.Count() + 1, 3});
    std::string text;
    for (std::int64_t i = 0; i < draft.Count; ++i) {
        if (program.Choose(3) == 0)
            continue;
        draft.Index = i;
        draft.Chunk = i == 0 ? program.Bytes(40) : std::string(20, static_cast<char>('A' + i));
        draft.ChunkLength = static_cast<std::int64_t>(draft.Chunk.size());
        text += Posted(Sealed(draft), program) + Between(program);
    }
    return text;
}

// Every true page of the contested file in order, with forged pages of its id before,
// among and after them, as many as bounded tries always see through: other counts
// anywhere (a few), other content after a true page (up to two a page), and before one
// page at most (up to two). The true file must always be found.
std::string ContestedThread(TFuzzProgram& program) {
    const TEncoding encoding{&ContestedFile(), program.Pick<std::int64_t>({100, 300, 1000, 7600}),
                             program.Choose(2) == 0,
                             Base64Encode(kNames[program.Choose(std::size(kNames))])};
    const std::int64_t count = encoding.Count();
    const std::int64_t before = program.Choose(2) == 0 ? -1 : program.Byte() % count;
    std::size_t otherCounts = program.Choose(4);
    std::string text;
    for (std::int64_t i = 0; i < count; ++i) {
        if (otherCounts > 0 && program.Choose(3) == 0) {
            text += ForgedEncoding(encoding, program);
            --otherCounts;
        }
        for (std::size_t k = i == before ? 1 + program.Choose(2) : 0; k > 0; --k)
            text += Posted(ForgedPage(encoding, program, i), program) + Between(program);
        text += Posted(Sealed(TrueBlock(encoding, i)), program) + Between(program);
        for (std::size_t k = program.Choose(3); k > 0; --k)
            text += Posted(ForgedPage(encoding, program, i), program) + Between(program);
    }
    for (; otherCounts > 0; --otherCounts)
        text += ForgedEncoding(encoding, program);
    return text;
}

// The contested file, when its thread was posted, is found whole among the files.
void CheckContested(const TFoundFiles& found) {
    const TFileFormat* record = FindFoundFile(found, ContestedFile().FileId);
    FUZZ_CHECK(record != nullptr);
    FUZZ_CHECK(RecordContent(*record) == ContestedFile().Content);
}

std::string MakeThread(TFuzzProgram& program, bool& contested) {
    const std::vector<TEncoding> plan = PlanEncodings(program);
    std::string text;
    contested = false;
    for (int steps = 0; steps < 48 && !program.Done(); ++steps) {
        const TEncoding& encoding = plan[program.Choose(plan.size())];
        const std::size_t step = program.Choose(8);
        if (step == 7) {
            if (!contested)
                text += ContestedThread(program);
            contested = true;
            continue;
        }
        if (step == 0) { // every page of the file, in order
            for (std::int64_t i = 0; i < encoding.Count() && i < 64; ++i)
                text += Posted(Sealed(TrueBlock(encoding, i)), program) + Between(program);
        } else if (step <= 2) { // one page, true or lying (block 0, where most fields are, often)
            std::int64_t index = program.Choose(3) == 0 ? 0 : program.Byte() % encoding.Count();
            TBlockDraft draft = TrueBlock(encoding, index);
            for (std::size_t lies = step == 2 ? 1 + program.Choose(2) : 0; lies > 0; --lies)
                Lie(draft, program, plan);
            std::string block = Posted(Sealed(draft), program);
            for (std::size_t copies = 1 + program.Choose(2); copies > 0; --copies)
                text += block + Between(program);
        } else if (step == 3) {
            text += Between(program);
        } else if (step == 4) { // its recovery pages, some lost, some lying
            text += RecoveryBlocks(encoding, program);
        } else if (step == 5) {
            text += ClaimingRecoveryBlock(program);
        } else {
            text += RecoveryOnlyFiles(program);
        }
    }
    return text;
}

void CheckCollected(const std::string& text, const TFoundFiles& found,
                    const TFoundFiles& incomplete) {
    std::size_t entries = 0, characters = 0;
    for (const TFoundFiles* files : {&found, &incomplete})
        for (const auto& record : *files) {
            entries += record->FBlocks.size();
            for (const TChunk& chunk : record->FBlocks)
                characters += chunk.size();
        }
    FUZZ_CHECK(entries <= text.size() / 106);
    FUZZ_CHECK(characters <= text.size());
    CheckChunkViews(found);
    CheckChunkViews(incomplete);
    for (const auto& record : found)
        FUZZ_CHECK(record->IsComplete());
}

// Reads the text in a session of the application layer and saves every file found into
// zone with its save plan, beside a file that was there before: each file is saved whole
// under its own name inside zone or has its failure noted, never both; nothing else in zone
// changes (what was written there while reading is saved or gone); and the report stays
// bounded by the text.
void SaveAll(const std::string& text, const std::string& root, bool contested) {
    const std::string zone = root + "/zone";
    const std::string precious = "a file that was here before";
    FUZZ_CHECK(MakeFolders(zone, 0700));
    WriteFileAtomically(zone + "/existing.txt", precious);
    // The files found share the text given up, which lives on in the session alone; the
    // first file's content is written into zone while the text is read.
    auto given = std::make_shared<std::string>(text);
    auto session = std::make_unique<TReadingSession>();
    TReadOptions options;
    options.WriteFolder = zone;
    session->Read({TThreadInput::Given(given->data(), given->size(), given)}, options);
    given.reset();
    TSavePlan plan(*session, zone);
    std::set<std::string> expected = {"existing.txt"};
    for (std::size_t i = 0; i < session->FoundCount(); ++i) {
        const std::string& name = session->Name(i);
        FUZZ_CHECK(name.find('/') == std::string::npos && !name.empty() && name[0] != '.');
        TSavePlan::TResult result =
            plan.Save(i, [](std::size_t, const std::string&) { return TExisting::KeepSame; });
        const std::string& failure = session->Report().Found[i].Failure;
        FUZZ_CHECK(result.Saved == failure.empty() && result.Failure == failure);
        if (!result.Saved)
            continue;
        FUZZ_CHECK(result.Path == PathIn(zone, name));
        expected.insert(name);
        std::string saved = ReadWholeFile(result.Path);
        FUZZ_CHECK(!saved.empty() && static_cast<std::int64_t>(saved.size()) <= kMaxFileSize);
        FUZZ_CHECK(DigestHex(saved) == session->Found(i).FFileId);
    }
    FUZZ_CHECK(ReadWholeFile(zone + "/existing.txt") == precious);
    // A file the plan did not save may leave what was written on the way until the reading
    // is dropped, under a name of the program's own.
    std::set<std::string> names = TFuzzFolder::Names(zone);
    std::erase_if(names, [](const std::string& name) { return name.rfind(".zolk-", 0) == 0; });
    FUZZ_CHECK(names == expected && TFuzzFolder::Names(zone).size() <= names.size() + 1);
    FUZZ_CHECK(TFuzzFolder::Names(root) == std::set<std::string>{"zone"});
    if (contested)
        CheckContested(session->Reading().Found);
    // Every file's lines are bounded by the blocks the text holds, its failure by its name.
    FUZZ_CHECK(ChineseReport(session->Report()).size() <= 64 * text.size() + 4096);
    session.reset();
    FUZZ_CHECK(TFuzzFolder::Names(zone) == expected);
}

// Threads allowed or not for one reading, and allowed again after it, however it ends.
class TSecondCoreFor {
public:
    explicit TSecondCoreFor(bool allowed) { AllowSecondCore(allowed); }
    ~TSecondCoreFor() { AllowSecondCore(true); }
    TSecondCoreFor(const TSecondCoreFor&) = delete;
    TSecondCoreFor& operator=(const TSecondCoreFor&) = delete;
};

// Reads the text through the pipeline, given up whole or split where the input says, with
// or without helper threads, following the first file's digest or not, and compares with what the
// collector finds in the text's working text.
void CheckReader(const std::string& text, const std::uint8_t* data, std::size_t size) {
    std::string working = text;
    MakeWorkingText(working);
    TFoundFiles expected;
    TFoundFiles expectedIncomplete = CollectWorkingText(working, expected);

    // Given up with an owner, the text is shared by the records found when it is the whole
    // text; it lives on in the reader alone.
    auto given = std::make_shared<std::string>(text);
    std::size_t split = size == 0 ? given->size() : data[0] * given->size() / 255;
    TSecondCoreFor threads(!(size > 1 && (data[1] & 2)));
    TThreadReader reader(true);
    const bool follow = !(size > 1 && (data[1] & 4));
    const bool owned = size > 1 && (data[1] & 8) && !(data[1] & 1);
    reader.SetFollowDigest(follow);
    if (size > 1 && (data[1] & 1)) {
        reader.Add(std::string_view(*given).substr(0, split));
        reader.AddReleasing(given->data() + split, given->size() - split);
    } else {
        reader.AddReleasing(given->data(), split, owned ? given : nullptr);
        reader.Add(std::string_view(*given).substr(split));
    }
    if (owned)
        given.reset();
    TReading reading;
    reader.Finish(reading);
    CheckChunkViews(reading.Found);
    CheckChunkViews(reading.Incomplete);
    FUZZ_CHECK(SameFiles(reading.Found, expected));
    FUZZ_CHECK(SameFiles(reading.Incomplete, expectedIncomplete));
    FUZZ_CHECK(follow || !reading.Digest);
    if (reading.Digest)
        CheckFollowedDigest(*reading.Digest, reading.Found);
}

// What the reading reports stays bounded by the text, whatever the blocks claim, and a file
// that recovery blocks rebuilt always matches its id.
void CheckReports(const std::string& text, const TReading& reading) {
    for (const auto& record : reading.Incomplete) {
        std::vector<std::int32_t> damaged = reading.DamagedOf(*record);
        FUZZ_CHECK(damaged.size() <= text.size() / 66);
        // A run of pages for each page at hand, and one more.
        FUZZ_CHECK(LackingText(MissingPages(*record), damaged).size() <=
                   24 * (2 * text.size() / kMinBlockCharacters + 2) + 64);
        if (const TRecoveryReport* report = reading.RecoveryOf(record->FFileId)) {
            FUZZ_CHECK(report->Rebuilt.empty());
            FUZZ_CHECK(report->Shortfall.Groups.size() <= kMostShortfallGroups);
            // A group holds at most 254 pages: its numbers take at most some 2,300
            // characters, whatever the groups claimed.
            FUZZ_CHECK(ShortfallText(report->Shortfall).size() <= kMostShortfallGroups * 2400 + 80);
        }
    }
    for (const auto& record : reading.Found) {
        const TRecoveryReport* report = reading.RecoveryOf(record->FFileId);
        if (report == nullptr || report->Rebuilt.empty())
            continue;
        FUZZ_CHECK(std::is_sorted(report->Rebuilt.begin(), report->Rebuilt.end()));
        FUZZ_CHECK(ContentMatchesId(*record));
    }
}

// Reads the text tolerantly: what the standard reading found comes first and unchanged,
// every file found is complete, and the entries stay within what the text could fill.
void CheckTolerantReader(const std::string& text, const TFoundFiles& strict) {
    std::string given = text;
    TThreadReader reader;
    reader.AddReleasing(given.data(), given.size());
    TReading reading;
    reader.Finish(reading);
    FUZZ_CHECK(reading.Found.size() >= strict.size());
    for (std::size_t i = 0; i < strict.size(); ++i)
        FUZZ_CHECK(reading.Found[i]->FFileId == strict[i]->FFileId &&
                   reading.Found[i]->FBlocks == strict[i]->FBlocks);
    std::size_t entries = 0;
    for (const auto& record : reading.Found) {
        FUZZ_CHECK(record->IsComplete());
        entries += record->FBlocks.size();
        // A file the tolerant reading adds is made of blocks whose digests held.
        try {
            FUZZ_CHECK(DigestHex(RecordContent(*record)) == record->FFileId);
        } catch (const TError&) {
        }
    }
    // Each reading fills at most what the text could hold: the standard one, the tolerant
    // one, and the records of files known by their recovery blocks alone.
    for (const auto& record : reading.Incomplete)
        entries += record->FBlocks.size();
    FUZZ_CHECK(entries <= 2 * (text.size() / kMinBlockCharacters) + text.size() / 16);
    CheckReports(text, reading);
}

// The thread as the web may hand it over, in a form the reading undoes exactly: whatever
// the blocks claim, every complete file in the characters a block may hold is found.
void CheckWebForm(const std::string& text, TFuzzProgram& program) {
    // Every character of a form is undone one by one, which the fuzzer's tracing makes slow:
    // a long thread would slow every run for little (the collector's target undoes forms
    // of any text), and one run in three tries a form.
    if (text.size() > (std::size_t(128) << 10) || program.Choose(3) != 0)
        return;
    std::string html = AsHtml(text, 2 + program.Choose(40));
    std::string form;
    switch (program.Choose(3)) {
    case 0:
        form = "\xFF\xFE" + AsUtf16(html, true);
        break;
    case 1:
        form = "\xFE\xFF" + AsUtf16(html, false);
        break;
    default:
        form = std::string(kMhtmlHead) +
               AsQuotedPrintable(html, 6 + program.Choose(71), program.Byte());
        break;
    }
    TFoundFiles expected;
    CollectWorkingText(AlphabetOnly(text), expected);
    // Small pieces cut the markup and escapes most; large ones keep a long thread quick.
    std::size_t piece =
        form.size() < (64 << 10) ? 1 + program.Choose(300) : (16 << 10) + program.Choose(1 << 16);
    TThreadReader reader;
    for (std::size_t at = 0; at < form.size(); at += piece)
        reader.Add(std::string_view(form).substr(at, piece));
    TReading reading;
    reader.Finish(reading);
    for (const auto& record : expected)
        FUZZ_CHECK(FindFoundFile(reading.Found, record->FFileId) != nullptr);
    for (const auto& record : reading.Found) {
        FUZZ_CHECK(record->IsComplete());
        try {
            FUZZ_CHECK(DigestHex(RecordContent(*record)) == record->FFileId);
        } catch (const TError&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzProgram program(data, size);
    bool contested = false;
    std::string text = MakeThread(program, contested);
    TFoundFiles found, again;
    TFoundFiles incomplete;
    bool ended = true;
    try {
        incomplete = DecodeText(text, found);
    } catch (const TError&) {
        ended = false;
    }
    FUZZ_CHECK(ended);
    CheckCollected(text, found, incomplete);
    if (contested)
        CheckContested(found);

    std::unique_ptr<TContentDigest> digest;
    CollectWorkingText(RemoveCrLf(text), again, digest);
    FUZZ_CHECK(again.size() == found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        FUZZ_CHECK(again[i]->FFileId == found[i]->FFileId &&
                   again[i]->FBlocks == found[i]->FBlocks);
    if (digest)
        CheckFollowedDigest(*digest, again);
    CheckReader(text, data, size);
    std::string working = text;
    MakeWorkingText(working);
    TFoundFiles strict;
    CollectWorkingText(working, strict);
    CheckTolerantReader(text, strict);
    CheckWebForm(text, program);

    TFuzzFolder folder;
    FUZZ_CHECK(!folder.Path().empty());
    SaveAll(text, folder.Path(), contested);
    return 0;
}
