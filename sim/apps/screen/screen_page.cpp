/*
 * Turns the last URL an app was given into lines of text with a kind each, ready to be laid out.
 * pageOf() picks the reading by the scheme: a mail URL is split into its fields, any other is
 * shown with its host as the heading. URLs are split first and decoded afterwards, so an escaped
 * separator stays part of its value.
 */
#include "sim/apps/screen/screen_page.h"

#include <cctype>

namespace sim::apps {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only `text` is lowered, so `prefix` must be given in lower case. The cast is needed because
// tolower is undefined for negative char values.
bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Expects a URL that starts with "mailto:", as pageOf() has checked: the first 7 characters are
// dropped unseen.
Page messagePage(const std::string& url) {
    // mailto:ADDRESSES?subject=...&body=...&cc=...
    std::string rest = url.substr(7);
    std::string to = rest, query;
    if (std::size_t mark = rest.find('?'); mark != std::string::npos) {
        to = rest.substr(0, mark);
        query = rest.substr(mark + 1);
    }
    std::string subject, body, cc;
    // For "subject=Hi&cc=a" the first pair ends at 10 and the second at 15, the size; `start` is
    // then 16 and the loop ends. A repeated key keeps its last value, and keys other than the
    // three below are passed over.
    for (std::size_t start = 0; start <= query.size() && !query.empty();) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(start, end - start);
        std::size_t equals = pair.find('=');
        std::string key = pair.substr(0, equals);
        std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (key == "subject") subject = percentDecoded(value);
        if (key == "body") body = percentDecoded(value);
        if (key == "cc") cc = percentDecoded(value);
        start = end + 1;
    }
    Page page{"New Message", {}};
    page.lines.push_back({"To: " + percentDecoded(to), PageLine::Kind::Field});
    if (!cc.empty()) page.lines.push_back({"Cc: " + cc, PageLine::Kind::Field});
    page.lines.push_back({"Subject: " + subject, PageLine::Kind::Field});
    std::size_t from = 0;
    // The body is already decoded, so "a%0Ab" gives two lines here. An empty line in the body is
    // kept as an empty entry.
    while (from <= body.size() && !body.empty()) {
        std::size_t end = body.find('\n', from);
        if (end == std::string::npos) end = body.size();
        page.lines.push_back({body.substr(from, end - from), PageLine::Kind::Body});
        from = end + 1;
    }
    return page;
}

Page webPage(const std::string& url) {
    std::string host = url;
    if (std::size_t scheme = host.find("://"); scheme != std::string::npos)
        host = host.substr(scheme + 3);
    if (std::size_t slash = host.find('/'); slash != std::string::npos)
        host = host.substr(0, slash);
    Page page{host.empty() ? url : host, {}};
    page.lines.push_back({host.empty() ? url : host, PageLine::Kind::Heading});
    page.lines.push_back({percentDecoded(url), PageLine::Kind::Body});
    return page;
}

}  // namespace

std::string percentDecoded(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "%41" gives 4 * 16 + 1 = 65, an "A"; the loop's own step passes the third character.
        // When the escape is malformed only the "%" is copied and reading resumes right after it,
        // so "%%41" gives "%A".
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

Page pageOf(const std::optional<std::string>& url) {
    if (!url) return {"", {{"No URL yet", PageLine::Kind::Faint}}};
    if (startsWithNoCase(*url, "mailto:")) return messagePage(*url);
    return webPage(*url);
}

}  // namespace sim::apps
