// Published properties: the routines that walk the properties of any object by index,
// over the tables of its class and its ancestors (TypeInfo.h). The index numbers the
// properties of the class and all its ancestors: the ancestors' first, then each class's
// own in the order of their declaration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Classes.h"
#include "TypeInfo.h"

// The properties of the instance's class, ancestors' included, in index order.
std::vector<const TPropInfo*> GetPropList(const TObject& instance);

// The number of published properties of the instance's class, ancestors' included.
std::int32_t GetPropCount(const TObject& instance);

// The name of the property with that index (0 to GetPropCount - 1).
std::string GetPropName(const TObject& instance, std::int32_t index);

// The property of that name (letter case ignored), or nullptr.
const TPropInfo* FindProp(const TObject& instance, const std::string& name);

// Copies the property values of source to target by name: every property but Name that
// the target's class has with the same kind. Integers, characters, enumerations and sets
// are copied as ordinals, floats and short and long strings as values, string lists by
// the target list taking over the source's lines, methods as references; wide strings,
// wide characters, 64-bit integers and the other kinds are not copied.
void CopyProps(const TObject& source, TObject& target);
