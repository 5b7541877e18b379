// A record's block text or payload chunk: bytes that never change once made, shared with
// whatever else holds them. A chunk the collector loads lies inside the working text it was
// found in and keeps that text alive, so loading a block copies nothing; one made from a
// string (a sealed block, a chunk rebuilt from recovery blocks) holds that string alone.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TChunk {
public:
    TChunk() = default;
    // A chunk of its own.
    explicit TChunk(std::string text) {
        auto own = std::make_shared<const std::string>(std::move(text));
        FData = own->data();
        FSize = own->size();
        FOwner = std::move(own);
    }
    // bytes, which lie in memory that owner keeps alive.
    TChunk(std::string_view bytes, std::shared_ptr<const void> owner)
        : FData(bytes.data()), FSize(bytes.size()), FOwner(std::move(owner)) {}

    TChunk& operator=(std::string text) { return *this = TChunk(std::move(text)); }

    std::string_view View() const { return {FData, FSize}; }
    operator std::string_view() const { return View(); }
    std::string Text() const { return std::string(View()); }
    // What keeps the bytes alive: the text the chunk was found in, or the chunk's own string.
    const void* Owner() const { return FOwner.get(); }

    bool empty() const { return FSize == 0; }
    std::size_t size() const { return FSize; }
    const char* data() const { return FData; }
    const char* begin() const { return FData; }
    const char* end() const { return FData + FSize; }
    char operator[](std::size_t i) const { return FData[i]; }
    void clear() { *this = TChunk(); }

    friend bool operator==(const TChunk& one, const TChunk& other) {
        return one.View() == other.View();
    }
    friend bool operator==(const TChunk& chunk, std::string_view bytes) {
        return chunk.View() == bytes;
    }

private:
    const char* FData = nullptr;
    std::size_t FSize = 0;
    std::shared_ptr<const void> FOwner;
};

// Strings as chunks of their own, in the same order.
inline std::vector<TChunk> OwnChunks(std::vector<std::string> texts) {
    std::vector<TChunk> chunks;
    chunks.reserve(texts.size());
    for (std::string& text : texts)
        chunks.emplace_back(std::move(text));
    return chunks;
}

// The chunks' bytes as strings of their own.
inline std::vector<std::string> ChunkTexts(const std::vector<TChunk>& chunks) {
    return std::vector<std::string>(chunks.begin(), chunks.end());
}
