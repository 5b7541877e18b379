// The page readers' fuzz targets build their pages from chosen pieces: a target's builder
// derives from TPiecedPage and adds one piece a step, chosen by the fuzzer's bytes, with the
// pieces they share (a piece repeated, a depth of nesting, raw bytes kept from forming what
// the target places itself, a piece set inside another).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzProgram.h"

// Inputs past this are not read: the pages they would build are no different in kind.
inline constexpr std::size_t kMostPageInput = 4096;
// The address the pages are read at.
inline constexpr const char* kPiecedPageUrl = "https://bbs.example/t/1?page=1";
// Pages past this are not grown further: the work per run stays small.
inline constexpr std::size_t kMostPiecedPage = std::size_t(8) << 20;

class TPiecedPage {
public:
    // A page grown from data until it holds more than mostPage bytes or the input ends.
    TPiecedPage(const std::uint8_t* data, std::size_t size, std::size_t mostPage = kMostPiecedPage)
        : FProgram(data, size), FMostPage(mostPage) {}
    virtual ~TPiecedPage() = default;

    // The page, grown step by step.
    const std::string& Grown() {
        while (!FProgram.Done() && FPage.size() <= FMostPage)
            Step();
        return FPage;
    }

protected:
    // Adds one piece to FPage.
    virtual void Step() = 0;

    // A depth of nesting or a count of repeats, from one to 200,000.
    std::size_t Depth() { return FProgram.Pick<std::size_t>({1, 3, 40, 1000, 30000, 200000}); }

    // Up to 32 raw bytes of the input, each one of banned made a space.
    std::string RawBytes(std::string_view banned) {
        std::string raw = FProgram.Bytes(32);
        for (char& c : raw)
            if (banned.find(c) != std::string_view::npos)
                c = ' ';
        return raw;
    }

    static std::string Repeated(const std::string& piece, std::size_t times) {
        std::string text;
        text.reserve(piece.size() * times);
        for (std::size_t i = 0; i < times; ++i)
            text += piece;
        return text;
    }

    // inner set inside around, in the place of its '|'.
    static std::string Around(const std::string& around, const std::string& inner) {
        std::size_t bar = around.find('|');
        return around.substr(0, bar) + inner + around.substr(bar + 1);
    }

    TFuzzProgram FProgram;
    std::string FPage;

private:
    const std::size_t FMostPage;
};

// Checks check(builder, page) on the page a TBuilder (a TPiecedPage built from data and
// size) grows from the input; an input past kMostPageInput is not read.
template <typename TBuilder, typename TCheck>
int CheckPiecedPage(const std::uint8_t* data, std::size_t size, TCheck check) {
    if (size > kMostPageInput)
        return 0;
    TBuilder builder(data, size);
    const std::string& page = builder.Grown();
    check(builder, page);
    return 0;
}
