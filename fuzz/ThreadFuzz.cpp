// A whole thread of blocks that the fuzz input describes field by field (file id from a
// small set, count, index, length, chunk length, original size, flags, name, payload,
// repetitions and the text between), every block sealed with a valid digest, so that
// everything behind the digest check is reached. The text is collected and every file
// found is saved into a folder that already holds a file. Whatever the blocks claim:
// - the run ends normally, holds no more chunk entries than the text could fill and no
//   more chunk characters than the text has;
// - the run that digests a file on the way finds the same files, and its digest is theirs;
// - every file saved matches its id and holds 1 byte to 100 MiB;
// - nothing is written outside the folder, nothing is left behind in it, and the file that
//   was there stays as it was.
#include <memory>
#include <sys/stat.h>

#include "FileIo.h"
#include "FuzzCommon.h"
#include "FuzzProgram.h"
#include "MD5Op.h"
#include "TError.h"
#include "uCodes.h"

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

// One block as the program describes it, sealed.
std::string MakeBlock(TFuzzProgram& program) {
    const TKnownFile& file = KnownFiles()[program.Choose(KnownFiles().size())];
    const std::size_t payloadKind = program.Choose(3);
    const std::string payload = payloadKind == 0   ? file.Plain
                                : payloadKind == 1 ? file.Packed
                                                   : program.Bytes(48);
    const std::int64_t pageSize = program.Pick<std::int64_t>({7600, 1, 2, 3, 5, 64, 100});
    const std::int64_t realCount = std::max<std::int64_t>(
        1, (static_cast<std::int64_t>(payload.size()) + pageSize - 1) / pageSize);
    std::int64_t count =
        program.Pick<std::int64_t>({realCount, realCount, realCount - 1, realCount + 1, 0, -1, 1, 2,
                                    0x7FFFFFFF, 0x80000000LL});
    std::int64_t index = program.Choose(4) != 0
                             ? program.Byte() % std::max<std::int64_t>(1, realCount)
                             : program.Pick<std::int64_t>({0, count, -1, 0x7FFFFFFF, 7});
    const bool compressed = program.Choose(4) == 0 ? payloadKind != 1 : payloadKind == 1;
    std::int64_t flags = (compressed ? 1 : 0) | (program.Choose(8) == 0 ? 2 : 0);
    if (program.Choose(16) == 0)
        flags = program.Byte();

    std::string chunk =
        index >= 0 && index * pageSize < static_cast<std::int64_t>(payload.size())
            ? payload.substr(static_cast<size_t>(index * pageSize), static_cast<size_t>(pageSize))
            : program.Bytes(8);
    std::string rest = "01" + file.FileId + Hex(count, 8) + Hex(index, 8);
    if (index == 0) {
        rest += Hex(flags, 2);
        if (flags & 2)
            rest += std::string(32, 'X'); /* extra field */
        std::string name = Base64Encode(kNames[program.Choose(std::size(kNames))]);
        rest += Hex(program.Choose(8) == 0 ? program.Byte() : name.size(), 2) + name;
        if (flags & 1) {
            auto size = static_cast<std::int64_t>(file.Content.size());
            rest += Hex(program.Pick<std::int64_t>({size, size, 0, -1, kMaxFileSize + 1, 0x7FFFFFFF,
                                                    size + 1, size - 1, kMaxFileSize}),
                        8); /* original size */
        }
    }
    auto chunkLength = static_cast<std::int64_t>(chunk.size());
    rest += Hex(program.Pick<std::int64_t>({chunkLength, chunkLength, chunkLength + 1,
                                            chunkLength - 1, 0x7FFFFFFF, 0, -1}),
                8) +
            chunk;
    // The length field: right, or any claim; the body is then cut or filled to what the
    // claim says, and sealed, so that the digest holds over every claim.
    auto rightLength = static_cast<std::int64_t>(8 + rest.size() + 32);
    std::int64_t length =
        program.Pick<std::int64_t>({rightLength, rightLength, 98, 97, rightLength + 1,
                                    rightLength - 1, 0x7FFFFFFF, 0x80000000LL, rightLength + 40});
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

std::string MakeThread(TFuzzProgram& program) {
    std::string text;
    for (int blocks = 0; blocks < 48 && !program.Done(); ++blocks) {
        std::string block = MakeBlock(program);
        // Posted as a page (80-character lines, CR LF) or as it is.
        if (program.Choose(2) == 0)
            block = PageText(block);
        for (std::size_t copies = 1 + program.Choose(3); copies > 0; --copies)
            text += block + Between(program);
    }
    return text;
}

void CheckCollected(const std::string& text, const TFoundFiles& found,
                    const TFoundFiles& incomplete) {
    std::size_t entries = 0, characters = 0;
    for (const TFoundFiles* files : {&found, &incomplete})
        for (const auto& record : *files) {
            entries += record->FBlocks.size();
            for (const std::string& chunk : record->FBlocks)
                characters += chunk.size();
        }
    FUZZ_CHECK(entries <= text.size() / 106);
    FUZZ_CHECK(characters <= text.size());
    for (const auto& record : found)
        FUZZ_CHECK(record->IsComplete());
}

// Saves every file found into zone, beside a file that was there before.
void SaveAll(const TFoundFiles& found, const std::string& root) {
    const std::string zone = root + "/zone";
    const std::string precious = "a file that was here before";
    FUZZ_CHECK(mkdir(zone.c_str(), 0700) == 0);
    WriteFileAtomically(zone + "/existing.txt", precious);
    std::set<std::string> expected = {"existing.txt"};
    for (const auto& record : found) {
        std::string name = DisplayName(*record);
        FUZZ_CHECK(name.find('/') == std::string::npos && !name.empty() && name[0] != '.');
        std::string path = zone + "/" + name;
        try {
            if (!record->SaveToFile(path, nullptr, TFileFormat::TSaveMode::KeepExisting))
                continue;
        } catch (const TError&) {
            continue;
        }
        expected.insert(name);
        std::string saved = ReadWholeFile(path);
        FUZZ_CHECK(!saved.empty() && static_cast<std::int64_t>(saved.size()) <= kMaxFileSize);
        FUZZ_CHECK(DigestHex(saved) == record->FFileId);
    }
    FUZZ_CHECK(ReadWholeFile(zone + "/existing.txt") == precious);
    FUZZ_CHECK(TFuzzFolder::Names(zone) == expected);
    FUZZ_CHECK(TFuzzFolder::Names(root) == std::set<std::string>{"zone"});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzProgram program(data, size);
    std::string text = MakeThread(program);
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

    std::unique_ptr<TContentDigest> digest;
    CollectWorkingText(RemoveCrLf(text), again, digest);
    FUZZ_CHECK(again.size() == found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        FUZZ_CHECK(again[i]->FFileId == found[i]->FFileId &&
                   again[i]->FBlocks == found[i]->FBlocks);
    if (digest) {
        FUZZ_CHECK(FindFoundFile(again, digest->Record().FFileId) == &digest->Record());
        std::string content;
        bool decoded = true;
        try {
            content = digest->Record().DecodedContent();
        } catch (const TError&) {
            decoded = false;
        }
        FUZZ_CHECK(!decoded || digest->Hex() == DigestHex(content));
    }

    TFuzzFolder folder;
    FUZZ_CHECK(!folder.Path().empty());
    SaveAll(found, folder.Path());
    return 0;
}
