// The names the files of one text are saved under in one folder, for every front end that
// saves them all: a later file of the same text under a name already taken is refused, as
// it would replace the earlier one.
#pragma once

#include <set>
#include <string>

class TSaveNames {
public:
    // Takes name for the file about to be saved at path. Throws TError "Cannot create file
    // "<path>". An earlier file of the same text has this name" (in Chinese: what to do
    // instead) when an earlier file took it.
    void Claim(const std::string& name, const std::string& path);

private:
    std::set<std::string> FTaken;
};
