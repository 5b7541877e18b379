#include "GXRTTI.h"

std::vector<const TPropInfo*> GetPropList(const TObject& instance) {
    // Collected from the object's class upwards, then walked backwards so that ancestors come
    // first: a TComponent has Name at 0 and Tag at 1. The pointers lead into the class
    // descriptions, not into the instance.
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* type = &instance.ClassType(); type != nullptr; type = type->Parent)
        chain.push_back(type);
    std::vector<const TPropInfo*> list;
    for (auto type = chain.rbegin(); type != chain.rend(); ++type)
        for (const TPropInfo& info : (*type)->OwnProps)
            list.push_back(&info);
    return list;
}

std::int32_t GetPropCount(const TObject& instance) {
    return static_cast<std::int32_t>(GetPropList(instance).size());
}

std::string GetPropName(const TObject& instance, std::int32_t index) {
    // An index out of range, negative ones included, makes at() throw std::out_of_range.
    return GetPropList(instance).at(static_cast<size_t>(index))->Name;
}

const TPropInfo* FindProp(const TObject& instance, const std::string& name) {
    for (const TPropInfo* info : GetPropList(instance))
        if (SameText(info->Name, name))
            return info;
    return nullptr;
}

namespace {

bool IsOrdinal(TTypeKind kind) {
    return kind == TTypeKind::Integer || kind == TTypeKind::Char ||
           kind == TTypeKind::Enumeration || kind == TTypeKind::Set;
}

void CopyProp(const TPropInfo& from, const TObject& source, const TPropInfo& to, TObject& target) {
    if (IsOrdinal(from.Kind) || from.Kind == TTypeKind::Float || from.Kind == TTypeKind::String ||
        from.Kind == TTypeKind::LString || from.Kind == TTypeKind::Method) {
        // Set expects the variant alternative that Get produced, which is why CopyProps compares
        // the kinds first.
        to.Set(target, from.Get(source));
        return;
    }
    if (from.Kind == TTypeKind::Class) {
        // Object properties have no Set, so the target keeps its own list object and takes over
        // the lines. A null pointer or another class makes the cast null and nothing is copied.
        auto* sourceList = dynamic_cast<TStrings*>(std::get<TObject*>(from.Get(source)));
        auto* targetList = dynamic_cast<TStrings*>(std::get<TObject*>(to.Get(target)));
        if (sourceList != nullptr && targetList != nullptr)
            targetList->Assign(*sourceList);
    }
}

} // namespace

void CopyProps(const TObject& source, TObject& target) {
    for (const TPropInfo* from : GetPropList(source)) {
        if (SameText(from->Name, "Name"))
            continue;
        const TPropInfo* to = FindProp(target, from->Name);
        if (to == nullptr || to->Kind != from->Kind)
            continue;
        CopyProp(*from, source, *to, target);
    }
}
