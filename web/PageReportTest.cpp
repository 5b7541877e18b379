// The page's report of the threads every front end's tests read: each file's text in the
// module's answer is the one the application layer gives, as the window words it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ReportThreads.h"

extern "C" const char* ZolkDecode(char** texts, const std::size_t* sizes, int count);

namespace {

// The values of every "text" field of the module's answer, in order, unescaped.
std::vector<std::string> TextFields(const std::string& json) {
    std::vector<std::string> texts;
    const std::string key = "\"text\":\"";
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
        std::string text;
        for (at += key.size(); at < json.size() && json[at] != '"'; ++at) {
            if (json[at] != '\\') {
                text += json[at];
            } else if (json[++at] == 'u') {
                text += static_cast<char>(std::stoi(json.substr(at + 1, 4), nullptr, 16));
                at += 4;
            } else {
                text += json[at];
            }
        }
        texts.push_back(text);
    }
    return texts;
}

TEST(PageReport, TellsEveryThreadAsTheApplicationLayerGivesIt) {
    TTempFolder scratch;
    for (const TReportThread& thread : ReportThreads(scratch.Path())) {
        SCOPED_TRACE(thread.Name);
        // Given up to the module, which frees it.
        char* text = static_cast<char*>(std::malloc(thread.Text.size()));
        std::memcpy(text, thread.Text.data(), thread.Text.size());
        const std::size_t size = thread.Text.size();
        std::vector<std::string> shown = TextFields(ZolkDecode(&text, &size, 1));
        std::vector<std::string> expected = thread.Page;
        std::sort(shown.begin(), shown.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
    }
}

} // namespace
