#include "StoredSettings.h"

#include "settings/Registry.h"

std::optional<TError> LoadEachSettings(const std::vector<TBaseSettings*>& settings) {
    std::optional<TError> failure;
    for (TBaseSettings* each : settings) {
        try {
            each->Load();
        } catch (const TError& error) {
            if (!failure)
                failure = error;
        }
    }
    if (failure && StoreIsDamaged())
        failure = TError(std::string(failure->what()) +
                             ". Until it is mended the defaults are used; saving the settings "
                             "writes a new store and keeps the damaged one beside it",
                         failure->Chinese() +
                             "。在改正之前使用默认设置；在设置页点“保存”会写一个新的设置文件，"
                             "损坏的文件改名留下。");
    return failure;
}

std::string SaveSettingsAsked(TBaseSettings& settings) {
    std::string aside;
    if (StoreIsDamaged())
        aside = SetAsideStore();
    settings.Save();
    return aside;
}

std::string ChineseSavedOverDamaged(const std::string& aside) {
    return "设置已保存。损坏的设置文件已改名为“" + aside + "”。";
}

void SaveRemembered(TBaseSettings& settings) {
    if (!StoreIsDamaged())
        settings.Save();
}
