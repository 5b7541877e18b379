// The type information of published properties: the kinds of property, a property's
// name, kind and typed access, and a class's table of its own properties. The objects that
// carry it (Classes.h) and the routines that walk it (GXRTTI.h) both stand on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

class TObject;

// The kinds of property; what the settings store and CopyProps do with each depends on it.
enum class TTypeKind {
    Integer,     // up to 32 bits
    Char,        // 8-bit character
    Enumeration, // Boolean included
    Float,
    String,  // short string
    LString, // long string
    WString, // wide string
    Int64,
    Class, // an object
    Set,
    Method,
    WChar,
    Variant,
    Array,
    Record,
    Interface,
    DynArray,
};

// A method reference: the code bound to its object.
struct TMethod {
    std::function<void()> Code;
};

// A property value as the walk sees it: ordinal values (integers, characters,
// enumerations, sets and 64-bit integers) as int64, floating point as double, texts as
// bytes, objects as a pointer, methods as a reference.
using TPropValue = std::variant<std::int64_t, double, std::string, TObject*, TMethod>;

struct TPropInfo {
    std::string Name;
    TTypeKind Kind;
    std::function<TPropValue(const TObject&)> Get;
    std::function<void(TObject&, const TPropValue&)> Set; // empty for object properties
};

// One class: its name, its parent and its own published properties in declaration order.
struct TClassInfo {
    std::string ClassName;
    const TClassInfo* Parent;
    std::vector<TPropInfo> OwnProps;

    bool InheritsFrom(const TClassInfo& ancestor) const;
};

// Whether two names are the same, letter case aside (ASCII).
bool SameText(const std::string& a, const std::string& b);

// Builds a property that reads and writes a field of T directly, or writes it through a
// setter when one is given. Field types: integers, enumerations, bool, char, double,
// std::string, pointers to TObject-derived classes and TMethod.
template <class T, class V>
TPropInfo MakeProp(const char* name, TTypeKind kind, V T::*field, void (T::*setter)(V) = nullptr);

// ---- implementation of the template -------------------------------------------------

namespace GXRTTIDetail {

template <class V>
TPropValue ToValue(const V& value) {
    if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
        return static_cast<std::int64_t>(value);
    else if constexpr (std::is_floating_point_v<V>)
        return static_cast<double>(value);
    else if constexpr (std::is_pointer_v<V>)
        return static_cast<TObject*>(value);
    else
        return value;
}

template <class V>
V FromValue(const TPropValue& value) {
    if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
        return static_cast<V>(std::get<std::int64_t>(value));
    else if constexpr (std::is_floating_point_v<V>)
        return static_cast<V>(std::get<double>(value));
    else
        return std::get<V>(value);
}

} // namespace GXRTTIDetail

template <class T, class V>
TPropInfo MakeProp(const char* name, TTypeKind kind, V T::*field, void (T::*setter)(V)) {
    TPropInfo info{name, kind, nullptr, nullptr};
    info.Get = [field](const TObject& object) {
        return GXRTTIDetail::ToValue(static_cast<const T&>(object).*field);
    };
    if constexpr (!std::is_pointer_v<V>) {
        info.Set = [field, setter](TObject& object, const TPropValue& value) {
            T& instance = static_cast<T&>(object);
            V converted = GXRTTIDetail::FromValue<V>(value);
            if (setter)
                (instance.*setter)(converted);
            else
                instance.*field = converted;
        };
    }
    return info;
}
