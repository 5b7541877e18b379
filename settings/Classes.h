// The small class framework that settings objects stand on: objects that know their
// class, persistent objects that copy themselves, components with a name, a tag, an owner
// and a design state, and string lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TypeInfo.h"

class TObject {
public:
    virtual ~TObject() = default;
    // The class of the instance, with its published properties.
    virtual const TClassInfo& ClassType() const;
    static const TClassInfo& StaticClassInfo();
    bool InheritsFrom(const TClassInfo& ancestor) const {
        return ClassType().InheritsFrom(ancestor);
    }
};

class TPersistent : public TObject {
public:
    const TClassInfo& ClassType() const override;
    static const TClassInfo& StaticClassInfo();
    // Copies source into this object. The base knows no way and fails with
    // "Cannot assign a <source class> to a <target class>".
    virtual void Assign(const TPersistent& source);
};

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner = nullptr) : FOwner(owner) {}
    const TClassInfo& ClassType() const override;
    static const TClassInfo& StaticClassInfo();

    TComponent* Owner() const { return FOwner; }
    // True while the instance lives inside a form designer.
    bool IsDesigning() const { return FDesigning; }
    void SetDesigning(bool designing) { FDesigning = designing; }
    // Runs once the instance has been read from a form resource.
    virtual void Loaded() {}

    std::string FName;
    std::int32_t FTag = 0;

private:
    TComponent* FOwner;
    bool FDesigning = false;
};

// An ordered list of lines.
class TStrings : public TPersistent {
public:
    const TClassInfo& ClassType() const override;
    static const TClassInfo& StaticClassInfo();
    void Assign(const TPersistent& source) override;

    // Every line followed by CR LF.
    std::string Text() const;
    // Replaces the lines by those of the text; a line ends at CR, at LF or at CR LF.
    void SetText(const std::string& text);
    // Whether a line equals the text, letter case ignored.
    bool ContainsText(const std::string& text) const;

    std::vector<std::string> FLines;
};

class TStringList : public TStrings {
public:
    const TClassInfo& ClassType() const override;
    static const TClassInfo& StaticClassInfo();
};
