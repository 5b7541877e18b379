// Points the per-user settings store at a throw-away folder for the length of a test.
#pragma once

#include <cstdlib>
#include <gtest/gtest.h>

#include "settings/Registry.h"
#include "TestFiles.h"

class SettingsFixture : public ::testing::Test {
protected:
    SettingsFixture() {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        FOldConfig = old ? std::optional<std::string>(old) : std::nullopt;
        SetEnv("XDG_CONFIG_HOME", FConfig.Path());
    }
    ~SettingsFixture() override {
        if (FOldConfig)
            SetEnv("XDG_CONFIG_HOME", *FOldConfig);
        else
            UnsetEnv("XDG_CONFIG_HOME");
    }

    std::string StorePath() const { return FConfig.Path("zolkattach/user.reg"); }
    bool StoreExists() const { return std::filesystem::exists(StorePath()); }

    // The values of a key as the store file holds them.
    std::vector<TRegValue> StoredValues(const std::string& key) const {
        TRegStore store = ParseStore(ReadTestFile(StorePath()), StorePath());
        TRegKey* found = store.FindKey(key);
        return found ? found->Values : std::vector<TRegValue>{};
    }

    // Writes a store that holds these values under the key.
    void WriteStore(const std::string& key, const std::vector<TRegValue>& values) {
        std::filesystem::create_directories(FConfig.Path("zolkattach"));
        TRegStore store;
        store.AddKey(key).Values = values;
        WriteTestFile(StorePath(), FormatStore(store));
    }

    TTempFolder FConfig;
    std::optional<std::string> FOldConfig;
};
