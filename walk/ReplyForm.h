// A thread page's reply form, found in its HTML and sent as a browser sends it when a
// person clicks its reply button. The form is the page's first one on the page's own host
// (scheme, host and port: never another, never plain http from an https page) that holds a
// multi-line text field (<textarea>), as most forum software puts one under a thread for a
// quick reply; its address is read as a browser reads it (against the page's first
// <base href>, or the page's own address). What a browser would send is kept: every control
// with a name that is not disabled (hidden tokens and times, checked boxes, a list's chosen
// option, the other text areas), in the form's order, and of its buttons only the one that
// posts (never one that previews, saves a draft or cancels).
//
// The page is split into tags in one pass as a browser's tokenizer splits it (quoted values,
// comments, the raw text of scripts, styles and text areas), without a tree: a control
// belongs to the form open where it stands, a form inside another is not one, as a browser
// has it. The work is linear in the page and the memory that of one form's controls at
// most, whatever the page nests; nothing in it is run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "HttpClient.h"

struct TFormField {
    enum TKind { Text, File, Button, ImageButton };
    std::string Name, Value;
    TKind Kind = TFormField::Text;
    bool Hidden = false; // a hidden or password control, whose value is not shown
};

struct TReplyForm {
    std::string Action; // http or https, on the page's host, without its fragment
    bool Post = true;   // its method; false for GET
    bool Multipart = false;
    // The character set the form is sent in (lower case): the form's accept-charset, else the
    // page's, else "utf-8".
    std::string Charset;
    std::vector<TFormField> Fields; // every control, in the form's order
    std::size_t Text = 0;           // the text field's index in Fields
    // The index in Fields of the button that posts; Fields.size() when the form has none
    // (then it is sent as Enter in its field would send it, without a button).
    std::size_t Button = 0;
};

// What a page showed in place of a reply form.
struct TFormSearch {
    bool Found = false;
    TReplyForm Form;
    // Forms with a text field left out: on another host (or plain http), or whose buttons
    // all preview.
    int Elsewhere = 0, PreviewOnly = 0;
    bool Password = false; // a form asks for a password: a login page
};

// The most controls a form is read with, and the most text of one button kept: no reply
// form has so many, and a page cannot make the finder keep more than its own size.
inline constexpr std::size_t kMostFormFields = 4096;
inline constexpr std::size_t kMostButtonText = 200;

// The page's reply form, read against pageUrl (where the page came from at last) in the
// page's character set (as the server or the page named it; empty for none).
TFormSearch FindReplyForm(std::string_view html, const std::string& pageUrl,
                          const std::string& pageCharset);

// Whether a button (or any text) says it previews, saves a draft, cancels or resets.
bool SaysNotPosting(std::string_view text);

// The request a browser makes when the form is sent with text in its text field, from the
// page at referer: its fields in the form's character set, line breaks as CR LF,
// urlencoded or multipart, and for GET in the address. Throws TError for a character set
// that replies are not sent in (Big5).
TFormRequest FormRequest(const TReplyForm& form, std::string_view text, const std::string& referer);

// The fields as application/x-www-form-urlencoded writes them, and as multipart/form-data
// with the boundary given (which no value may hold), each value already in the form's
// character set.
std::string UrlEncodedFields(const std::vector<TFormField>& fields);
std::string MultipartFields(const std::vector<TFormField>& fields, const std::string& boundary);

// The form as a person checks it before posting: its address (shown as ShownUrl shows it),
// method and encoding, the text field and every other field by name, with the values of
// hidden and password fields masked, in English and in Chinese.
std::string FormDescription(const TReplyForm& form);
std::string ChineseFormDescription(const TReplyForm& form);
