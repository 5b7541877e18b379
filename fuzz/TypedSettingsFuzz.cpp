// Typed settings: the input is four texts (page size, recovery pages, compression mode,
// extensions) split at "\n". Each is taken exactly when its reader takes it and it lies in
// its range, and is refused otherwise with one error in both languages; a refusal changes
// nothing of the settings.
#include "app/TypedSettings.h"
#include "FuzzCommon.h"
#include "platform/TError.h"

namespace {

// Whether read(text) refuses it with an English and a Chinese text.
template <typename TRead>
bool Refused(TRead read) {
    try {
        read();
    } catch (const TError& error) {
        FUZZ_CHECK(*error.what() != '\0' && error.Chinese() != error.what());
        return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 2048)
        return 0;
    std::string input(AsText(data, size));
    std::string texts[4];
    for (std::size_t i = 0, at = 0; i < 4 && at <= input.size(); ++i) {
        std::size_t end = i == 3 ? input.size() : std::min(input.find('\n', at), input.size());
        texts[i] = input.substr(at, end - at);
        at = end + 1;
    }
    const std::optional<std::int32_t> pageSize = ReadPageSize(texts[0]);
    const bool pageSizeFits = pageSize && *pageSize >= kLeastPageSize && *pageSize <= kMostPageSize;
    FUZZ_CHECK(Refused([&] { TypedPageSize(texts[0]); }) == !pageSizeFits);
    if (pageSizeFits)
        FUZZ_CHECK(TypedPageSize(texts[0]) == *pageSize);

    const std::optional<TRecoveryPages> recovery = ReadRecoveryPages(texts[1]);
    const bool recoveryFits =
        recovery &&
        recovery->Value <= (recovery->Percent ? kMostRecoveryShare : kMostRecoveryPages);
    FUZZ_CHECK(Refused([&] { TypedRecoveryPages(texts[1]); }) == !recoveryFits);

    const bool modeFits = texts[2] == "0" || texts[2] == "1" || texts[2] == "2";
    FUZZ_CHECK(Refused([&] { TypedZipMode(texts[2]); }) == !modeFits);
    Refused([&] { TypedNoZipExts(texts[3]); });

    TSetting setting;
    const bool applied = !Refused([&] {
        ApplyTypedSettings({texts[2], texts[3], texts[0], texts[1]}, setting);
    });
    if (!applied) {
        const TSetting untouched;
        FUZZ_CHECK(setting.FPageSize == untouched.FPageSize &&
                   setting.FZipMode == untouched.FZipMode &&
                   setting.FNoZipExts == untouched.FNoZipExts &&
                   setting.FRecoveryPages == untouched.FRecoveryPages);
    } else {
        FUZZ_CHECK(pageSizeFits && recoveryFits && modeFits);
        FUZZ_CHECK(PageSizeInForce(setting) == *pageSize);
        FUZZ_CHECK(RecoveryPagesInForce(setting).Value == recovery->Value);
    }
    return 0;
}
