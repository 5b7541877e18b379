#include <gtest/gtest.h>

#include "codec/MD5Op.h"
#include "cores/Background.h"
#include "digest/FollowingDigest.h"

namespace {

std::string Pattern(size_t size) {
    std::string message(size, '\0');
    for (size_t i = 0; i < size; ++i)
        message[i] = static_cast<char>((i * 7 + 3) & 255);
    return message;
}

struct TMd5Case {
    size_t Size;
    const char* Md5; // RFC 1321 MD5 of Pattern(Size)
};

// Every length that is not 55 modulo 64 digests exactly as RFC 1321 MD5. The sizes lie
// on both sides of the block boundaries, where the tail takes one or two blocks.
const TMd5Case kRfcCases[] = {
    {1, "8666683506AACD900BBD5A74AC4EDF68"},    {2, "C950EE5A697CEB1F1FEAFBCA1147E254"},
    {3, "C9AEE4810523EF8658121B8D492C6B41"},    {54, "EB5ACAE65A800805A13648F23DEA0327"},
    {56, "46C9907FC908EE68B1E7B8E71286A518"},   {63, "A62F6D59E837867693F042F5B8F5A236"},
    {64, "7160B8FB5E9E4023D549C3971FBAEEAD"},   {65, "70BD662E7AEFBDA85A0F7244167B7897"},
    {118, "F7EE9AC5422F3DDE35DDCA3D87BF365B"},  {120, "E3EB5A6C8669EA01A8C185B8ABC8A5DC"},
    {127, "ACCE2474D6CC8302120D09C818D17EF7"},  {128, "10B2DA1A82F16D99A81A7203FE9F02CB"},
    {129, "03FEFBBCEBE2959CF2270241AAFE0250"},  {1000, "10046F077F2082AC19676B8079F1CB1A"},
    {4096, "D105289F5617C241F52A191C6B2FC809"},
};

TEST(BlockDigest, EqualsMd5ForLengthsNot55Modulo64) {
    for (const TMd5Case& test : kRfcCases)
        EXPECT_EQ(DigestHex(Pattern(test.Size)), test.Md5) << "size " << test.Size;
}

TEST(BlockDigest, EmptyMessageIsAllZero) {
    EXPECT_EQ(DigestHex(""), std::string(32, '0'));
}

TEST(BlockDigest, AbcIsMd5) {
    EXPECT_EQ(DigestHex("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(BlockDigest, LengthsOf55Modulo64TakeOneMorePaddingBlock) {
    EXPECT_EQ(DigestHex(std::string(55, 'a')), "ADACA3989F39A26BD7B0A3ABE27DD41C");
    // RFC 1321 MD5 of 119 and 183 letters a.
    EXPECT_NE(DigestHex(std::string(119, 'a')), "8A7BD0732ED6A28CE75F6DABC90E1613");
    EXPECT_NE(DigestHex(std::string(183, 'a')), "8FC48EFDA580FCE85B8705D540E8382E");
}

TEST(BlockDigest, HexFormIsUpperCaseWithLeadingZeros) {
    const TDigest digest = {0x00, 0x0A, 0xFF, 0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xab, 0xcd, 0xef};
    EXPECT_EQ(DigestToHex(digest), "000AFF10010203040506070809ABCDEF");
}

TEST(BlockDigest, BufferAndStringAgree) {
    std::string message = Pattern(300);
    TDigest fromBuffer, fromString;
    DigestBuffer(message.data(), static_cast<std::uint32_t>(message.size()), fromBuffer);
    DigestString(message, fromString);
    EXPECT_EQ(DigestToHex(fromBuffer), DigestToHex(fromString));
}

} // namespace

#include "digest/MD5Lanes.h"

namespace {

// Every kernel gives, for every message, the digest that the one-message path gives: the
// lengths cover both tail sizes, the 55-byte rule and messages of many blocks side by side.
TEST(BlockDigest, EveryKernelAgreesWithTheOneMessageDigest) {
    std::vector<std::string> texts;
    for (size_t size : {0, 1, 3, 54, 55, 56, 63, 64, 65, 119, 120, 183, 1000, 7700, 0, 20000})
        texts.push_back(Pattern(size));
    for (size_t size = 100; size < 400; size += 7)
        texts.push_back(Pattern(size));
    std::vector<std::string_view> messages(texts.begin(), texts.end());
    for (const TDigestKernel& kernel : AvailableDigestKernels()) {
        std::vector<TDigestValue> digests(messages.size());
        DigestMany(messages.data(), messages.size(), DigestsOf(digests), kernel);
        for (size_t i = 0; i < messages.size(); ++i)
            EXPECT_EQ(DigestToHex(digests[i].data()), DigestHex(messages[i]))
                << kernel.Name << " message " << i << " of " << messages[i].size() << " bytes";
    }
}

} // namespace

namespace {

// Pieces handed round a ring smaller than their number digest as the joined text does;
// a digest left unfinished (the writer failed) ends without waiting forever.
TEST(PieceDigest, PiecesDigestAsTheWhole) {
    const size_t sizes[] = {0, 1, 63, 64, 65, 4097, 0, 100000, 7, 55, 56, 3};
    TPieceDigest digest;
    std::string joined;
    unsigned char next = 0;
    for (size_t size : sizes) {
        std::string& piece = digest.Next();
        EXPECT_TRUE(piece.empty());
        for (size_t i = 0; i < size; ++i)
            piece += static_cast<char>(next++);
        joined += piece;
        digest.Hand();
    }
    EXPECT_EQ(digest.Finish(), DigestHex(joined));

    TPieceDigest unfinished;
    unfinished.Next() = "abc";
    unfinished.Hand();
    unfinished.Next() = "def"; // filled, never handed over
}

} // namespace
