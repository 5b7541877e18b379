// The names the files of one text are saved under in one folder: a later file under a name
// an earlier one took is refused, as the system tells names apart (on Windows "A.txt" and
// "a.txt" are one file, so the later would replace the earlier).
#include <gtest/gtest.h>

#include <string>

#include "app/SaveNames.h"
#include "platform/TError.h"

namespace {

#ifdef _WIN32
constexpr bool kCaseCounts = false;
#else
constexpr bool kCaseCounts = true;
#endif

TEST(SaveNames, ANameTakenIsRefusedAsTheSystemComparesNames) {
    struct TCase {
        const char* Taken;
        const char* Later;
        bool ApartWhereCaseCounts, ApartWhereItDoesNot;
    };
    for (const TCase& each :
         {TCase{"notes.txt", "notes.txt", false, false},
          TCase{"notes.txt", "Notes.TXT", true, false},
          TCase{"Ärger.txt", "ärger.txt", true, false}, TCase{"a.txt", "b.txt", true, true}}) {
        TSaveNames names;
        names.Take(each.Taken);
        const bool refused = [&] {
            try {
                names.Check(each.Later, "/out/" + std::string(each.Later), each.Later);
                return false;
            } catch (const TError& error) {
                EXPECT_NE(std::string(error.what()).find("An earlier file of the same text"),
                          std::string::npos);
                return true;
            }
        }();
        const bool apart = kCaseCounts ? each.ApartWhereCaseCounts : each.ApartWhereItDoesNot;
        EXPECT_EQ(refused, !apart) << each.Taken << " then " << each.Later;
    }
}

} // namespace
