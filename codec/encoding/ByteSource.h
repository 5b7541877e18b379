// Where the encoder takes a file's bytes from: a file, a stream (standard input), or bytes
// already in memory (the web page's buffer). Each source reads with the encoder's checks:
// at least one byte, at most 100 MiB.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

// Hears after every piece read where the bytes stand (they never move), how many are read,
// and how many there are in all.
using TReadProgress = std::function<void(const char* data, std::size_t done, std::size_t total)>;

class TByteSource {
public:
    virtual ~TByteSource() = default;
    // The name the file goes by: a path, or a bare name. The pages carry its last part.
    const std::string& Name() const { return FName; }
    // The whole content, which the source holds until it goes. progress hears of every
    // piece, at least once. Throws TError: "文件不能为空！", "文件太大了，不能超过100M", or
    // the source's own message when it cannot be read.
    virtual std::string_view Read(const TReadProgress& progress) = 0;
    // Whether the content Read gave is the source's own, so that the encoder may give its
    // memory back to the system behind what it has used (it reads as zeros then). Bytes
    // that belong to somebody else never are.
    virtual bool MayGiveBack() const { return false; }

protected:
    explicit TByteSource(std::string name) : FName(std::move(name)) {}

private:
    std::string FName;
};

// A file by its path, read piece by piece into room made once for its size, so that a
// digest can follow the reading. One whose size the system gives as 0 (those of /proc, say)
// is read to its end. Fails with "Cannot open file "<full path>". <reason>".
class TFileSource : public TByteSource {
public:
    explicit TFileSource(std::string path) : TByteSource(std::move(path)) {}
    std::string_view Read(const TReadProgress& progress) override;
    bool MayGiveBack() const override { return true; }

private:
    std::string FContent;
};

// A stream read to its end, such as standard input: its length is known only at its end,
// so the digest waits for the whole. Fails with "Cannot read <name>. <reason>".
class TStreamSource : public TByteSource {
public:
    // name is the file's name; what is the stream's is what messages call it.
    TStreamSource(std::string name, std::string what, std::istream& in)
        : TByteSource(std::move(name)), FWhat(std::move(what)), FIn(in) {}
    std::string_view Read(const TReadProgress& progress) override;
    bool MayGiveBack() const override { return true; }

private:
    std::string FWhat;
    std::istream& FIn;
    std::string FContent;
};

// Bytes in memory, which the caller keeps until the encoding is over.
class TMemorySource : public TByteSource {
public:
    TMemorySource(std::string name, std::string_view data)
        : TByteSource(std::move(name)), FData(data) {}
    std::string_view Read(const TReadProgress& progress) override;

private:
    std::string_view FData;
};
