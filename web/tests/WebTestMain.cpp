// The codec's tests as the web page runs the codec: compiled to WebAssembly, its helper
// threads off (each helper's work runs on the calling thread), run by Node.js.
#include <gtest/gtest.h>

#include <string>

#include "cores/Background.h"
#include "digest/MD5Lanes.h"
#include "kernels/Base64Kernels.h"

namespace {

// The page's SIMD kernels are the ones chosen, so that the tests above check them.
TEST(WebKernels, TheWebAssemblySimdKernelsAreChosen) {
    EXPECT_EQ(std::string(AvailableBase64Kernels().front().Name), "wasm128");
    EXPECT_EQ(std::string(AvailableDigestKernels().front().Name), "wasm128");
}

} // namespace

int main(int argc, char** argv) {
    AllowSecondCore(false);
    // Left out: what the page never does, or cannot do in a browser's memory file system.
    testing::GTEST_FLAG(filter) =
        "-ThreadReader.GivesTheSameWithoutThreads"               // compares with helper threads
        ":EncoderTest.SpecialFilesAreReadToTheirEndOrRefused"    // reads /proc and /dev
        ":ThreadReader.SavesAFoundFileWithTheDigestMadeOnTheWay" // saves by hard link
        ":ReadingSession.TellsWhatEveryFrontEndShows";           // the same
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
