#include "Classes.h"

#include "platform/TError.h"

const TClassInfo& TObject::StaticClassInfo() {
    // Built once, at the first call. Its address stands for the class, because InheritsFrom
    // compares addresses, not names.
    static const TClassInfo info{"TObject", nullptr, {}};
    return info;
}
const TClassInfo& TObject::ClassType() const {
    return StaticClassInfo();
}

const TClassInfo& TPersistent::StaticClassInfo() {
    static const TClassInfo info{"TPersistent", &TObject::StaticClassInfo(), {}};
    return info;
}
const TClassInfo& TPersistent::ClassType() const {
    return StaticClassInfo();
}

void TPersistent::Assign(const TPersistent& source) {
    throw TError("Cannot assign a " + source.ClassType().ClassName + " to a " +
                     ClassType().ClassName,
                 "不能把 " + source.ClassType().ClassName + " 赋给 " + ClassType().ClassName);
}

const TClassInfo& TComponent::StaticClassInfo() {
    static const TClassInfo info{"TComponent",
                                 &TPersistent::StaticClassInfo(),
                                 {MakeProp("Name", TTypeKind::LString, &TComponent::FName),
                                  MakeProp("Tag", TTypeKind::Integer, &TComponent::FTag)}};
    return info;
}
const TClassInfo& TComponent::ClassType() const {
    return StaticClassInfo();
}

const TClassInfo& TStrings::StaticClassInfo() {
    static const TClassInfo info{"TStrings", &TPersistent::StaticClassInfo(), {}};
    return info;
}
const TClassInfo& TStrings::ClassType() const {
    return StaticClassInfo();
}

void TStrings::Assign(const TPersistent& source) {
    // Any TStrings descendant will do as source; anything else goes on to the base, which throws.
    if (auto* list = dynamic_cast<const TStrings*>(&source)) {
        FLines = list->FLines;
        return;
    }
    TPersistent::Assign(source);
}

std::string TStrings::Text() const {
    std::string text;
    for (const std::string& line : FLines)
        text += line + "\r\n";
    return text;
}

void TStrings::SetText(const std::string& text) {
    FLines.clear();
    size_t start = 0;
    // A break at the very end adds no empty line, so SetText undoes Text: "a\r\n" gives one line,
    // "a\r\n\r\nb" gives "a", "" and "b".
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            FLines.push_back(text.substr(start));
            return;
        }
        FLines.push_back(text.substr(start, end - start));
        // CR LF is stepped over as one break; otherwise its LF would add an empty line.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

bool TStrings::ContainsText(const std::string& text) const {
    for (const std::string& line : FLines)
        if (SameText(line, text))
            return true;
    return false;
}

const TClassInfo& TStringList::StaticClassInfo() {
    static const TClassInfo info{"TStringList", &TStrings::StaticClassInfo(), {}};
    return info;
}
const TClassInfo& TStringList::ClassType() const {
    return StaticClassInfo();
}
