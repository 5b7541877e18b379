// Builds block texts field by field, so that tests can make the blocks that the encoder
// never writes (other versions, extra fields, odd counts and indexes).
#pragma once

#include <string>

#include "codec/MD5Op.h"
#include "codec/uCodes.h"
#include "format/TextCodec.h"

inline const std::string kAbcFileId = "900150983CD24FB0D6963F7D28E17F72";

// The magic in front of the body, its digest behind.
inline std::string Seal(const std::string& body) {
    return std::string(kBlockMagic) + body + DigestHex(body);
}

struct TBlockSpec {
    std::string Version = "01";
    std::string FileId = kAbcFileId;
    std::int32_t Count = 1;
    std::int32_t Index = 0;
    std::int32_t Flags = 0;
    std::string Extra;             // written when flag bit 1 is set
    std::string Name = "YS50eHQ";  // Base64 of "a.txt"
    std::int32_t OriginalSize = 0; // written when flag bit 0 is set
    std::string Chunk = "YWJj";

    std::string Build() const {
        std::string rest = Version + FileId + FormatHex(Count, 8) + FormatHex(Index, 8);
        if (Index == 0) {
            rest += FormatHex(Flags, 2);
            if (Flags & 2)
                rest += Extra;
            rest += FormatHex(static_cast<std::int32_t>(Name.size()), 2) + Name;
            if (Flags & 1)
                rest += FormatHex(OriginalSize, 8);
        }
        rest += FormatHex(static_cast<std::int32_t>(Chunk.size()), 8) + Chunk;
        auto length = static_cast<std::int32_t>(8 + rest.size() + 32);
        return Seal(FormatHex(length, 8) + rest);
    }
};

// The pages of a plain file that decode to more than 100 MiB (two blocks of 70,000,000
// characters of "A", 105,000,000 zero bytes, under the id of that content), then a small
// file's page.
inline std::string TooLargeBesideSmall() {
    TBlockSpec big;
    big.FileId = DigestHex(std::string(105000000, '\0'));
    big.Count = 2;
    big.Name = "YmlnLmJpbg"; // big.bin
    big.Chunk = std::string(70000000, 'A');
    std::string text = big.Build();
    big.Index = 1;
    text += "\r\nforum text\r\n" + big.Build();
    TBlockSpec small;
    small.Name = "c21hbGwudHh0"; // small.txt
    return text + "\r\nforum text\r\n" + small.Build();
}
