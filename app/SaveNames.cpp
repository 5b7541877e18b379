#include "SaveNames.h"

#include "TError.h"

void TSaveNames::Claim(const std::string& name, const std::string& path) {
    if (!FTaken.insert(name).second)
        throw TError("Cannot create file \"" + path +
                     "\". An earlier file of the same text has this name");
}
