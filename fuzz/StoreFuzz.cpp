// The settings store reader over any text: a clear error, or a store that reads back the
// same after being written out again.
#include "FuzzCommon.h"
#include "platform/TError.h"
#include "settings/Registry.h"

namespace {

bool Same(const TRegStore& a, const TRegStore& b) {
    if (a.Keys.size() != b.Keys.size())
        return false;
    for (size_t k = 0; k < a.Keys.size(); ++k) {
        const TRegKey &x = a.Keys[k], &y = b.Keys[k];
        if (x.Path != y.Path || x.Values.size() != y.Values.size())
            return false;
        for (size_t v = 0; v < x.Values.size(); ++v)
            if (x.Values[v].Name != y.Values[v].Name || x.Values[v].Type != y.Values[v].Type ||
                x.Values[v].Dword != y.Values[v].Dword || x.Values[v].Data != y.Values[v].Data)
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(AsText(data, size));
    TRegStore store;
    try {
        store = ParseStore(text, "/fuzz/user.reg");
    } catch (const TError& error) {
        FUZZ_CHECK(std::string(error.what())
                       .rfind("The settings store \"/fuzz/user.reg\" is damaged: ", 0) == 0);
        return 0;
    }
    FUZZ_CHECK(Same(ParseStore(FormatStore(store), "again"), store));
    return 0;
}
