#include "ReplyForm.h"

#include <algorithm>
#include <array>
#include <optional>
#include <random>

#include "PageMarkup.h"
#include "platform/CodePage.h"
#include "platform/ShownText.h"
#include "platform/TError.h"
#include "TagScanner.h"
#include "WebAddress.h"

namespace {

std::string Lower(std::string_view text) {
    return LowerAscii(std::string(text));
}

void AppendUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A numeric character reference's code point at text (after "&#"), its length in used.
std::optional<unsigned long> NumericReference(std::string_view text, std::size_t& used) {
    bool hex = !text.empty() && (text[0] == 'x' || text[0] == 'X');
    std::size_t at = hex ? 1 : 0;
    unsigned long code = 0;
    std::size_t digits = 0;
    for (; at < text.size() && digits < 8; ++at, ++digits) {
        char c = text[at];
        int digit = c >= '0' && c <= '9'          ? c - '0'
                    : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
        if (digit < 0)
            break;
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
    }
    if (digits == 0 || at >= text.size() || text[at] != ';')
        return std::nullopt;
    used = at + 1;
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    return code;
}

// The text with the character references a form's values use read (the named ones of
// markup, and numeric ones); others stay as they stand.
std::string Decoded(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kNamed{
        {{"amp;", "&"},
         {"lt;", "<"},
         {"gt;", ">"},
         {"quot;", "\""},
         {"apos;", "'"},
         {"nbsp;", "\xC2\xA0"}}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t amp = text.find('&', at);
        out.append(text.substr(at, amp == std::string_view::npos ? amp : amp - at));
        if (amp == std::string_view::npos)
            break;
        at = amp + 1;
        std::string_view rest = text.substr(at);
        bool read = false;
        if (!rest.empty() && rest[0] == '#') {
            std::size_t used = 0;
            if (auto code = NumericReference(rest.substr(1), used)) {
                AppendUtf8(out, *code);
                at += 1 + used;
                read = true;
            }
        } else {
            for (auto [name, value] : kNamed)
                if (rest.substr(0, name.size()) == name) {
                    out += value;
                    at += name.size();
                    read = true;
                    break;
                }
        }
        if (!read)
            out += '&';
    }
    return out;
}

// Line breaks as a form sends them: every CR, LF and CR LF as CR LF.
std::string CrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool HoldsAny(std::string_view lower, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words)
        if (lower.find(word) != std::string_view::npos)
            return true;
    return false;
}

bool SaysPosting(std::string_view text) {
    std::string lower = Lower(text);
    return HoldsAny(lower, {"reply", "post", "submit", "send", "回复", "回覆", "发表", "發表",
                            "提交", "发送", "發送", "回帖", "发布", "發佈"});
}

// A tag's attributes as read from it: the first of each name, lower case names.
struct TTag {
    std::string Name; // lower case
    bool End = false;
    std::vector<std::pair<std::string, std::string_view>> Attributes;

    const std::string_view* Find(std::string_view name) const {
        for (const auto& [each, value] : Attributes)
            if (each == name)
                return &value;
        return nullptr;
    }
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    std::string Value(std::string_view name) const {
        const std::string_view* value = Find(name);
        return value != nullptr ? Decoded(*value) : std::string();
    }
};

// The most attributes read of one tag; the rest are read past.
constexpr std::size_t kMostAttributes = 32;

// One form being read, with the controls that make it what a browser sends.
struct TOpenForm {
    TReplyForm Form;
    std::string Method, Enctype;
    bool HasText = false;
    // The button candidates by index into the fields: those that say they post, the others
    // that do not say they do not, and how many said they do not.
    std::vector<std::size_t> Posting, Plain;
    int NotPosting = 0;
    // Per button: its formaction, formmethod and formenctype, when given.
    struct TOverride {
        std::size_t Field;
        std::string Action, Method, Enctype;
        bool HasAction, HasMethod, HasEnctype;
    };
    std::vector<TOverride> Overrides;
    bool Full = false;
};

// A list being read: its name and, for a list of one choice, its field.
struct TSelect {
    std::string Name;
    std::size_t Field = 0;
    bool Multiple = false, Taken = false;
};

class TFormReader {
public:
    TFormReader(std::string_view html, const std::string& pageUrl, const std::string& charset)
        : FScanner(html), FPageUrl(pageUrl), FOrigin(OriginOf(pageUrl)), FCharset(Lower(charset)) {}

    TFormSearch Run() {
        while (!FResult.Found) {
            TTagScanner::TPiece piece = FScanner.Next();
            if (piece == TTagScanner::TPiece::End)
                break;
            if (piece == TTagScanner::TPiece::StartTag || piece == TTagScanner::TPiece::EndTag)
                Tag(piece == TTagScanner::TPiece::EndTag);
        }
        if (FForm && !FResult.Found)
            CloseForm();
        return std::move(FResult);
    }

private:
    // Reads the tag the scanner stands in into FTag; false when the page ends inside it.
    bool ReadTag(bool end) {
        std::string_view tagName = FScanner.Name();
        FTag.Name = tagName.size() <= 16 ? Lower(tagName) : std::string();
        FTag.End = end;
        FTag.Attributes.clear();
        return FScanner.Attributes([this](std::string_view name, std::string_view value) {
            if (FTag.Attributes.size() < kMostAttributes && name.size() <= 32) {
                std::string lower = Lower(name);
                if (!FTag.Has(lower))
                    FTag.Attributes.emplace_back(std::move(lower), value);
            }
        });
    }

    // The raw text up to the end tag of name, past which the scanner then stands.
    std::string_view RawText(std::string_view name) {
        std::string_view text = FScanner.RawText(name);
        FScanner.SkipPast('>');
        return text;
    }

    void Tag(bool end) {
        if (!ReadTag(end)) {
            FScanner.ToEnd();
            return;
        }
        const std::string& name = FTag.Name;
        if (end) {
            if (name == "form" && FForm)
                CloseForm();
            else if (name == "select")
                FSelect.reset();
            else if (name == "button") {
                if (FButtonPending)
                    JudgeButton();
                FButtonText.reset();
            }
            return;
        }
        if (name == "plaintext") {
            FScanner.ToEnd();
        } else if (name == "base") {
            if (!FHasBase && FTag.Has("href")) {
                FHasBase = true;
                FBase = ResolveUrl(FPageUrl, FTag.Value("href"));
            }
        } else if (name == "form") {
            if (!FForm)
                OpenForm();
        } else if (name == "textarea") {
            std::string_view text = RawText("textarea");
            if (FForm)
                TextArea(text);
        } else if (HoldsRawText(name)) {
            RawText(name);
        } else if (name == "input") {
            if (FTag.Has("type") && Lower(FTag.Value("type")) == "password" &&
                !FTag.Has("disabled"))
                FResult.Password = true;
            if (FForm)
                Input();
        } else if (name == "button") {
            if (FForm)
                Button();
        } else if (name == "select") {
            if (FForm)
                Select();
        } else if (name == "option") {
            if (FForm && FSelect)
                Option();
        }
        if (FButtonText && FButtonText->size() < kMostButtonText && FForm) {
            std::string_view text = FScanner.TextAhead();
            FButtonText->append(text.substr(0, kMostButtonText - FButtonText->size()));
        }
    }

    void OpenForm() {
        FForm.emplace();
        FForm->Method = Lower(FTag.Value("method"));
        FForm->Enctype = Lower(FTag.Value("enctype"));
        FForm->Form.Action = FTag.Has("action") ? FTag.Value("action") : std::string();
        std::string accept = Lower(FTag.Value("accept-charset"));
        FForm->Form.Charset = accept.substr(0, accept.find_first_of(" ,;\t"));
        FSelect.reset();
        FButtonText.reset();
    }

    bool Room() {
        if (FForm->Form.Fields.size() < kMostFormFields)
            return true;
        FForm->Full = true;
        return false;
    }

    bool Named(std::string& name) {
        name = FTag.Value("name");
        return !name.empty() && !FTag.Has("disabled");
    }

    void TextArea(std::string_view raw) {
        std::string name;
        if (!Named(name) || !Room())
            return;
        std::string text = Decoded(raw);
        // The line break right after <textarea> is the markup's, not the text's.
        if (text.rfind("\r\n", 0) == 0)
            text.erase(0, 2);
        else if (!text.empty() && (text[0] == '\n' || text[0] == '\r'))
            text.erase(0, 1);
        if (!FForm->HasText) {
            FForm->HasText = true;
            FForm->Form.Text = FForm->Form.Fields.size();
        }
        FForm->Form.Fields.push_back({name, std::move(text)});
    }

    void Input() {
        std::string type = Lower(FTag.Value("type"));
        if (type == "submit" || type == "image") {
            AddButton(type == "image" ? TFormField::ImageButton : TFormField::Button,
                      FTag.Value("value") + " " + FTag.Value("alt"));
            return;
        }
        std::string name;
        if (type == "button" || type == "reset" || !Named(name) || !Room())
            return;
        if (type == "checkbox" || type == "radio") {
            if (FTag.Has("checked"))
                FForm->Form.Fields.push_back(
                    {name, FTag.Has("value") ? FTag.Value("value") : std::string("on")});
            return;
        }
        if (type == "file") {
            FForm->Form.Fields.push_back({name, "", TFormField::File});
            return;
        }
        TFormField field{name, FTag.Value("value")};
        field.Hidden = type == "hidden" || type == "password";
        FForm->Form.Fields.push_back(std::move(field));
    }

    void Button() {
        if (FButtonPending) // a button left open ends where the next one begins
            JudgeButton();
        std::string type = FTag.Has("type") ? Lower(FTag.Value("type")) : "submit";
        FButtonText.emplace();
        if (type == "submit")
            AddButton(TFormField::Button, FTag.Value("value"));
    }

    // A submit button: kept among the fields, a candidate unless disabled.
    void AddButton(TFormField::TKind kind, std::string said) {
        if (FTag.Has("disabled") || !Room())
            return;
        if (FButtonPending)
            JudgeButton();
        std::size_t index = FForm->Form.Fields.size();
        FForm->Form.Fields.push_back({FTag.Value("name"), FTag.Value("value"), kind});
        for (const char* each : {"name", "id", "class", "title", "formaction"})
            said += " " + FTag.Value(each);
        FButtonIndex = index;
        FButtonSaid = std::move(said);
        FForm->Overrides.push_back({index, FTag.Value("formaction"),
                                    Lower(FTag.Value("formmethod")),
                                    Lower(FTag.Value("formenctype")), FTag.Has("formaction"),
                                    FTag.Has("formmethod"), FTag.Has("formenctype")});
        // A <button>'s own text counts too: it is judged at its end or the form's.
        if (FTag.Name == "button")
            FButtonPending = true;
        else
            JudgeButton();
    }

    void JudgeButton() {
        std::string said = FButtonSaid + (FButtonText ? " " + *FButtonText : std::string());
        if (SaysNotPosting(said))
            ++FForm->NotPosting;
        else if (SaysPosting(said))
            FForm->Posting.push_back(FButtonIndex);
        else
            FForm->Plain.push_back(FButtonIndex);
        FButtonPending = false;
    }

    void Select() {
        std::string name;
        FSelect.reset();
        if (Named(name) && Room()) {
            FSelect.emplace();
            FSelect->Name = name;
            FSelect->Multiple = FTag.Has("multiple");
            FSelect->Field = FForm->Form.Fields.size();
            if (!FSelect->Multiple)
                FForm->Form.Fields.push_back({name, "", TFormField::Text});
        }
    }

    void Option() {
        if (FTag.Has("disabled"))
            return;
        std::string value = FTag.Has("value") ? FTag.Value("value") : Decoded(FScanner.TextAhead());
        if (!FTag.Has("value")) {
            // An option's text with its blanks collapsed, as its value.
            std::string collapsed;
            for (char c : value)
                if (!IsHtmlBlank(c) || (!collapsed.empty() && collapsed.back() != ' '))
                    collapsed += IsHtmlBlank(c) ? ' ' : c;
            if (!collapsed.empty() && collapsed.back() == ' ')
                collapsed.pop_back();
            value = std::move(collapsed);
        }
        bool selected = FTag.Has("selected");
        if (FSelect->Multiple) {
            // Each option chosen is a field of its own; none chosen sends nothing.
            if (selected && Room())
                FForm->Form.Fields.push_back({FSelect->Name, value});
        } else if (selected || !FSelect->Taken) {
            // The first option unless one is chosen; the last one chosen stands.
            FForm->Form.Fields[FSelect->Field].Value = value;
            FSelect->Taken = true;
        }
    }

    void CloseForm() {
        if (FButtonPending)
            JudgeButton();
        TOpenForm form = std::move(*FForm);
        FForm.reset();
        FSelect.reset();
        FButtonText.reset();
        if (!form.HasText)
            return;
        auto& fields = form.Form.Fields;
        const std::string base = FHasBase && !FBase.empty() ? FBase : FPageUrl;
        // An empty action is the page's own address, whatever the base says.
        std::string action = form.Form.Action.empty() ? ResolveUrl(FPageUrl, FPageUrl)
                                                      : ResolveUrl(base, form.Form.Action);
        std::optional<std::size_t> chosen;
        std::string method = form.Method, enctype = form.Enctype;
        for (const auto* list : {&form.Posting, &form.Plain}) {
            for (std::size_t index : *list) {
                // The overrides stand in the buttons' order, one for each.
                auto found = std::lower_bound(form.Overrides.begin(), form.Overrides.end(), index,
                                              [](const TOpenForm::TOverride& each,
                                                 std::size_t field) { return each.Field < field; });
                const TOpenForm::TOverride* over =
                    found != form.Overrides.end() && found->Field == index ? &*found : nullptr;
                std::string to = action;
                if (over != nullptr && over->HasAction && !over->Action.empty())
                    to = ResolveUrl(base, over->Action);
                if (to.empty() || OriginOf(to) != FOrigin)
                    continue;
                chosen = index;
                action = to;
                if (over != nullptr && over->HasMethod)
                    method = over->Method;
                if (over != nullptr && over->HasEnctype)
                    enctype = over->Enctype;
                break;
            }
            if (chosen)
                break;
        }
        if (!chosen && form.NotPosting > 0 && form.Posting.empty() && form.Plain.empty()) {
            ++FResult.PreviewOnly;
            return;
        }
        if (action.empty() || FOrigin.empty() || OriginOf(action) != FOrigin) {
            ++FResult.Elsewhere;
            return;
        }
        TReplyForm& found = form.Form;
        found.Action = action;
        found.Post = method == "post";
        found.Multipart = enctype == "multipart/form-data";
        if (found.Charset.empty() || found.Charset == "unknown")
            found.Charset = FCharset.empty() ? "utf-8" : FCharset;
        found.Button = chosen ? *chosen : fields.size();
        FResult.Found = true;
        FResult.Form = std::move(found);
    }

    TTagScanner FScanner;
    const std::string& FPageUrl;
    std::string FOrigin, FCharset;
    TTag FTag;
    bool FHasBase = false;
    std::string FBase;
    std::optional<TOpenForm> FForm;
    std::optional<TSelect> FSelect;
    std::optional<std::string> FButtonText;
    bool FButtonPending = false;
    std::size_t FButtonIndex = 0;
    std::string FButtonSaid;
    TFormSearch FResult;
};

bool IsGbk(const std::string& charset) {
    return charset == "gbk" || charset == "gb2312" || charset == "gb18030" || charset == "x-gbk" ||
           charset == "cp936";
}

bool IsBig5(const std::string& charset) {
    return charset == "big5" || charset == "big5-hkscs" || charset == "x-x-big5";
}

// A text of the program (UTF-8) in the form's character set: GBK as GBK, UTF-8 as it is,
// others as the page's bytes came (ToUtf8 left them so).
std::string InCharset(const std::string& text, const std::string& charset) {
    return IsGbk(charset) ? Utf8ToGbk(text) : text;
}

// What the form sends: the fields but the buttons not chosen, the text in its field, an
// image button as its two coordinates, every name and value in the form's character set
// with CR LF line breaks.
std::vector<TFormField> SentFields(const TReplyForm& form, std::string_view text) {
    std::vector<TFormField> sent;
    for (std::size_t i = 0; i < form.Fields.size(); ++i) {
        const TFormField& field = form.Fields[i];
        TFormField out = field;
        out.Name = CrLf(InCharset(field.Name, form.Charset));
        if (field.Kind == TFormField::Button || field.Kind == TFormField::ImageButton) {
            if (i != form.Button || field.Name.empty())
                continue;
        }
        if (field.Kind == TFormField::ImageButton) {
            std::string name = out.Name;
            sent.push_back({name + ".x", "0"});
            sent.push_back({name + ".y", "0"});
            continue;
        }
        out.Value = CrLf(InCharset(i == form.Text ? std::string(text) : field.Value, form.Charset));
        sent.push_back(std::move(out));
    }
    return sent;
}

void AppendEscaped(std::string& out, std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 && byte < 0x80)
            out += c;
        else if (c == '*' || c == '-' || c == '.' || c == '_')
            out += c;
        else if (c == ' ')
            out += '+';
        else {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 15];
        }
    }
}

// A name in a part's header as browsers write it: '"' and line breaks escaped.
std::string PartName(const std::string& name) {
    std::string out;
    for (char c : name)
        out += c == '"'    ? std::string("%22")
               : c == '\r' ? std::string("%0D")
               : c == '\n' ? std::string("%0A")
                           : std::string(1, c);
    return out;
}

std::string Masked(const TFormField& field) {
    if (field.Hidden)
        return field.Value.empty() ? "(empty)"
                                   : "*** (" + std::to_string(field.Value.size()) + " bytes)";
    return "\"" + ShownText(field.Value.substr(0, 60)) + (field.Value.size() > 60 ? "...\"" : "\"");
}

} // namespace

bool SaysNotPosting(std::string_view text) {
    std::string lower = Lower(text);
    return HoldsAny(lower, {"preview", "预览", "預覽", "draft", "草稿", "cancel", "取消", "reset",
                            "重置", "advanced", "高级", "高級"});
}

TFormSearch FindReplyForm(std::string_view html, const std::string& pageUrl,
                          const std::string& pageCharset) {
    return TFormReader(html, pageUrl, pageCharset).Run();
}

std::string UrlEncodedFields(const std::vector<TFormField>& fields) {
    std::string out;
    for (const TFormField& field : fields) {
        if (!out.empty())
            out += '&';
        AppendEscaped(out, field.Name);
        out += '=';
        AppendEscaped(out, field.Value);
    }
    return out;
}

std::string MultipartFields(const std::vector<TFormField>& fields, const std::string& boundary) {
    std::string out;
    for (const TFormField& field : fields) {
        out += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
               PartName(field.Name) + "\"";
        if (field.Kind == TFormField::File)
            out += "; filename=\"\"\r\nContent-Type: application/octet-stream";
        out += "\r\n\r\n" + field.Value + "\r\n";
    }
    return out + "--" + boundary + "--\r\n";
}

TFormRequest FormRequest(const TReplyForm& form, std::string_view text,
                         const std::string& referer) {
    if (IsBig5(form.Charset))
        throw TError("The forum's reply form is in Big5, which replies are not sent in",
                     "论坛的回复表单是 Big5 编码，不能用它发帖");
    std::vector<TFormField> fields = SentFields(form, text);
    TFormRequest request;
    request.Url = form.Action;
    request.Referer = referer;
    if (!form.Post) {
        request.Url = form.Action.substr(0, form.Action.find('?')) + "?" + UrlEncodedFields(fields);
        return request;
    }
    if (!form.Multipart) {
        request.ContentType = "application/x-www-form-urlencoded";
        request.Body = UrlEncodedFields(fields);
        return request;
    }
    // A boundary that no value holds.
    std::mt19937_64 random(std::random_device{}());
    std::string boundary;
    bool clear = false;
    while (!clear) {
        boundary = "----zolkattach" + std::to_string(random()) + std::to_string(random());
        clear = true;
        for (const TFormField& field : fields)
            clear = clear && field.Value.find(boundary) == std::string::npos &&
                    field.Name.find(boundary) == std::string::npos;
    }
    request.ContentType = "multipart/form-data; boundary=" + boundary;
    request.Body = MultipartFields(fields, boundary);
    return request;
}

std::string FormDescription(const TReplyForm& form) {
    std::string text = "reply form: " + std::string(form.Post ? "POST" : "GET") + " " +
                       ShownUrl(form.Action) + " (" +
                       (form.Multipart ? "multipart/form-data" : "urlencoded") + ", " +
                       ShownText(form.Charset) + ")\n";
    text += "  text field: " + ShownText(form.Fields[form.Text].Name) + "\n";
    for (std::size_t i = 0; i < form.Fields.size(); ++i) {
        const TFormField& field = form.Fields[i];
        if (i == form.Text)
            continue;
        if (field.Kind == TFormField::Button || field.Kind == TFormField::ImageButton) {
            if (i == form.Button)
                text += "  button: " + ShownText(field.Name.empty() ? "(no name)" : field.Name) +
                        " = \"" + ShownText(field.Value) + "\"\n";
            continue;
        }
        text += "  field: " + ShownText(field.Name) + " = " +
                (field.Kind == TFormField::File ? std::string("(no file)") : Masked(field)) + "\n";
    }
    if (form.Button == form.Fields.size())
        text += "  button: none (sent as Enter sends it)\n";
    return text;
}

std::string ChineseFormDescription(const TReplyForm& form) {
    std::string text = "回复表单：" + std::string(form.Post ? "POST" : "GET") + " " +
                       ShownUrl(form.Action) + "（" + ShownText(form.Charset) + "）\n";
    text += "  正文框：" + ShownText(form.Fields[form.Text].Name) + "\n";
    int others = 0;
    for (std::size_t i = 0; i < form.Fields.size(); ++i)
        others += i != form.Text && form.Fields[i].Kind != TFormField::Button &&
                          form.Fields[i].Kind != TFormField::ImageButton
                      ? 1
                      : 0;
    text += "  其他字段 " + std::to_string(others) + " 个\n";
    if (form.Button < form.Fields.size())
        text += "  按钮：" + ShownText(form.Fields[form.Button].Value) + "\n";
    return text;
}
