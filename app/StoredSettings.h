// The settings a front end keeps in the per-user store, loaded at its start and saved as it
// goes, also when the store does not read: what could be read is read and the rest keeps its
// defaults, the failure told once, and a save the person asks for writes a store that reads
// again, the damaged one kept aside for the person to look at.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/TError.h"
#include "settings/uBaseSettings.h"

// Loads each of the settings from the store in turn. One that fails keeps what it read and
// the defaults for the rest, and the others are loaded all the same. Gives the first
// failure (a damaged store fails each of them alike), in both languages; for a store whose
// text does not read, with what happens until it is mended: the defaults are used, and the
// settings tab's 保存 writes a new store. Nothing when everything was read.
std::optional<TError> LoadEachSettings(const std::vector<TBaseSettings*>& settings);

// Saves settings the person asked to save. A store whose text does not read is first set
// aside (SetAsideStore), so that the store written reads; gives the name it was given then,
// else an empty text.
std::string SaveSettingsAsked(TBaseSettings& settings);

// The settings tab's line after such a save: "设置已保存。损坏的设置文件已改名为“<aside>”。".
std::string ChineseSavedOverDamaged(const std::string& aside);

// Saves what a front end remembers by itself (the last folder, the last thread). While the
// store's text does not read, nothing is written: it is remembered for this run, and nothing
// is said, as the store's damage was told at start.
void SaveRemembered(TBaseSettings& settings);
