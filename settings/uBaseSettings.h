// The settings base class: a derived class declares its settings as published properties,
// gives them defaults and names a registry key; Save writes every published property to
// that key and Load reads them back, each under its own name and in a value type chosen
// by its kind, with no code per property.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "Classes.h"
#include "GXRTTI.h"

class TBaseSettings : public TComponent {
public:
    // Creates the settings with the owner; AutoLoad on, no registry key.
    explicit TBaseSettings(TComponent* owner = nullptr);
    ~TBaseSettings() override = default;

    const TClassInfo& ClassType() const override;
    static const TClassInfo& StaticClassInfo();

    // What the component's end does first: saves when AutoLoad is on and the instance is
    // not in design state. Separate from the destructor, which cannot report a failure;
    // owners call it before they let the object go.
    void Destroy();
    // Once read from a form resource: loads when AutoLoad is on and not designing.
    void Loaded() override;
    // Copies all properties from an instance of this class or a class derived from it;
    // any other source fails with the assignment error.
    void Assign(const TPersistent& source) override;

    // Write and read every published property not named in FSkipProps under RegistryKey
    // of the per-user hive. Nothing happens while RegistryKey is empty. Save writes all
    // values in one change of the store, so either all of them are written or, with an
    // error, none. On Load the first value that cannot be read ends the walk with an
    // error; the properties before it keep what was read.
    virtual void Save();
    virtual void Load();
    // Writes only the named published properties (letter case ignored), as Save does:
    // values that other programs changed meanwhile, and the other properties' values in
    // the store, stay as they are. Names in FSkipProps are passed over; a name that is no
    // published property is an error, and nothing is written then.
    void SaveOnly(const std::vector<std::string>& names);
    // Where the last Load found the named property's value, for a message about a value
    // that does not read: "the settings store "<path>", line <n>" (or its Chinese form);
    // empty when the value was not loaded from the store.
    std::string StoredAt(const std::string& name, bool chinese = false) const;

    std::string FRegistryKey;
    TStringList FSkipProps; // names never persisted, letter case ignored
    bool FAutoLoad = true;

private:
    std::string FLoadedFrom;                         // the store file of the last Load
    std::map<std::string, std::size_t> FLoadedLines; // property name to line, as loaded
};
