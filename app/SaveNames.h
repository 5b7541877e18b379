// The names the files of one text are saved under in one folder, for every front end that
// saves them all: a later file of the same text under a name an earlier one was saved under
// (as the system tells names apart: "A.txt" and "a.txt" are one on Windows) is refused, as
// it would replace the earlier one. A file that could not be saved (its
// content failed its id, say) takes no name.
#pragma once

#include <set>
#include <string>

class TSaveNames {
public:
    // Before saving the file at path under name: throws TError "Cannot create file
    // "<path>". An earlier file of the same text has this name" (in Chinese: what to do
    // instead, with line, what the list calls the file) when an earlier file was saved
    // under it.
    void Check(const std::string& name, const std::string& path, const std::string& line) const;
    // The file under name has been saved: the name is taken.
    void Take(const std::string& name);

private:
    std::set<std::string> FTaken;
};
