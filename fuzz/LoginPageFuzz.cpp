// The login page check on pages built from chosen pieces: password fields written in many
// ways, shown or hidden (in a comment, a script, a text area, an anchor, or a field whose
// first type is another), the forum's login words, nesting of a chosen depth, attributes
// holding '>', and bytes between that can form neither a tag nor a word. Whatever the page,
// a shown password field is told as one; without one, the words are told when placed; with
// neither, nothing is told; and the answer is the same for the page read twice.
#include <string>

#include "FuzzCommon.h"
#include "PagePieces.h"
#include "walk/LoginPage.h"

namespace {

// Pages past this are not grown further: the work per run stays small.
constexpr std::size_t kMostPage = (std::size_t(4) << 20) - 1;

class TPageBuilder : public TPiecedPage {
public:
    TPageBuilder(const std::uint8_t* data, std::size_t size) : TPiecedPage(data, size, kMostPage) {}

    bool ShownField() const { return FShownField; }
    bool Words() const { return FWords; }

private:
    void Step() override {
        switch (FProgram.Choose(6)) {
        case 0:
            FShownField = true;
            FPage += PasswordField();
            break;
        case 1:
            FPage += Hidden(PasswordField());
            break;
        case 2:
            FPage += OtherField();
            break;
        case 3:
            FWords = true;
            FPage +=
                "<p>" + std::string(kLoginWords[FProgram.Choose(std::size(kLoginWords))]) + "</p>";
            break;
        case 4: {
            std::string tag = FProgram.Pick<std::string>({"div", "form", "table", "b", "span"});
            std::size_t depth =
                FProgram.Choose(4) == 0 ? FProgram.Word() % 100000 : FProgram.Byte();
            for (std::size_t i = 0; i < depth && FPage.size() <= kMostPage; ++i)
                FPage += "<" + tag + ">";
            break;
        }
        default: {
            // Bytes that make no tag, no attribute and no word: digits and punctuation.
            std::string raw = FProgram.Bytes(32);
            for (char& c : raw)
                c = "0123456789 ,.;:-+*()[]{}"[static_cast<unsigned char>(c) % 24];
            FPage += raw;
            break;
        }
        }
    }

    std::string Password() {
        return FProgram.Pick<std::string>({"password", "PASSWORD", "PassWord", "pAsSwOrD"});
    }
    std::string Type() {
        std::string value = Password();
        switch (FProgram.Choose(3)) {
        case 0:
            return "type=" + value;
        case 1:
            return "type=\"" + value + "\"";
        default:
            return "TYPE = '" + value + "'";
        }
    }
    std::string Before() {
        return FProgram.Pick<std::string>(
            {"", " name=p", " value=\"a>b\"", " class='x' id=y", "\t", " data-x=\"<input>\""});
    }
    // A "/" right after an unquoted value would be part of it, as a browser reads it.
    std::string PasswordField() {
        return "<" + FProgram.Pick<std::string>({"input", "INPUT", "Input"}) + Before() + " " +
               Type() + Before() + FProgram.Pick<std::string>({">", " />", " >"});
    }
    // A field that no browser shows, or that is not a password field.
    std::string Hidden(const std::string& field) {
        switch (FProgram.Choose(5)) {
        case 0:
            return "<!-- " + field + " -->";
        case 1:
            return "<script>var f = '" + field + "';</script>";
        case 2:
            return "<textarea>" + field + "</textarea>";
        case 3:
            return "<a href=\"/t?page=2\">" + field + "</a>";
        default:
            return "<style>/* " + field + " */</style>";
        }
    }
    std::string OtherField() {
        return FProgram.Pick<std::string>(
            {"<input type=text value=password>", "<input type=passwords>",
             "<input type=text " + Type() + ">", "<input name=password>", "<password>"});
    }

    bool FShownField = false;
    bool FWords = false;
};

void CheckPage(const TPageBuilder& builder, const std::string& page) {
    TLoginSign sign = LoginSignOf(page);
    FUZZ_CHECK(sign == LoginSignOf(page));
    if (builder.ShownField())
        FUZZ_CHECK(sign == TLoginSign::PasswordField);
    else if (builder.Words())
        FUZZ_CHECK(sign == TLoginSign::LoginWords);
    else
        FUZZ_CHECK(sign == TLoginSign::None);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return CheckPiecedPage<TPageBuilder>(data, size,
                                         [&](const TPageBuilder& builder, const std::string& page) {
                                             CheckPage(builder, page);
                                             // The raw input as a page: any answer, no fault.
                                             LoginSignOf(AsText(data, size));
                                         });
}
