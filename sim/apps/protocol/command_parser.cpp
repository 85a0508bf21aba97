/*
 * Turns one line of text into one Command, or into a usage error for the first problem found. The
 * whole line is cut into tokens first, so a malformed string anywhere is reported before the
 * keyword is looked at. parseCommand then picks a parse function by the first token and hands it
 * the rest through Words. Each of these functions checks the word count before reading a word by
 * index. Tokens remember whether they were quoted, which is how "YES" in quotes stays a string
 * while a bare YES becomes a boolean.
 */
#include "sim/apps/protocol/command_parser.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "support/utf8.h"

namespace sim::apps {

namespace {

// For a String, text holds the contents without the quotes and with escapes resolved; for a Word,
// the characters as written.
struct Token {
    enum class Kind { Word, String } kind;
    std::string text;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
// Takes an unsigned char because UTF-8 bytes from 0x80 up are negative where char is signed, and
// would then count as below 0x20.
bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}
// The underscore counts as a letter, so a class name or selector may begin with one.
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a double-quoted string starting at line[pos] == '"'; advances pos past the quote.
sim::Status readString(std::string_view line, std::size_t& pos, std::string& out) {
    ++pos;
    while (pos < line.size()) {
        char c = line[pos++];
        if (c == '"') {
            // Without this check, "a"b would be read as a string followed by a separate word.
            if (pos < line.size() && !isBlank(line[pos])) {
                return sim::usageError(
                    "a string must be followed by a space or the end of the line");
            }
            // Checked on the finished text, since a character of several bytes arrives one byte at
            // a time.
            if (!support::isValidUtf8(out)) return sim::usageError("a string is not valid UTF-8");
            return {};
        }
        // This looks at the raw character, so a tab typed inside a string is refused while the
        // escape \t puts one into the result.
        if (isControl(static_cast<unsigned char>(c))) {
            return sim::usageError("a control character inside a string must be escaped");
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape. Leaving the loop here avoids
        // reading past the end and reports the string as not closed.
        if (pos == line.size()) break;
        switch (line[pos++]) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return sim::usageError("unknown escape in a string (known: \\\" \\\\ \\n \\t \\r)");
        }
    }
    return sim::usageError("a string is not closed");
}

sim::Result<std::vector<Token>> tokenize(std::string_view line) {
    std::vector<Token> result;
    std::size_t pos = 0;
    while (pos < line.size()) {
        if (isBlank(line[pos])) {
            ++pos;
            continue;
        }
        if (line[pos] == '"') {
            Token token{Token::Kind::String, {}};
            // On success pos is just past the closing quote, at a blank or the end of the line, so
            // the loop can go on from there.
            if (sim::Status read = readString(line, pos, token.text); !read)
                return std::move(read).error();
            result.push_back(std::move(token));
            continue;
        }
        std::size_t start = pos;
        // Only a blank ends a word. A quote in the middle is an ordinary character, so ab"c is a
        // single word.
        while (pos < line.size() && !isBlank(line[pos])) {
            if (isControl(static_cast<unsigned char>(line[pos])))
                return sim::usageError("control character in the line");
            ++pos;
        }
        std::string_view word = line.substr(start, pos - start);
        if (!support::isValidUtf8(word)) return sim::usageError("the line is not valid UTF-8");
        result.push_back({Token::Kind::Word, std::string(word)});
    }
    return result;
}

bool isIdentifier(std::string_view text) {
    if (text.empty() || !isLetter(text.front())) return false;
    for (char c : text) {
        if (!isLetter(c) && !isDigit(c)) return false;
    }
    return true;
}

// An identifier, then either nothing or parts "name:" as the runtime writes selectors.
bool isSelector(std::string_view text) {
    if (text.empty() || !isLetter(text.front())) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ':') {
            // Refuses an empty part, as in "a::". The number of colons and the place of the last
            // one are not judged here: parseSend adds those limits, while parseHooked accepts
            // selectors of several arguments such as "a:b:".
            if (i + 1 < text.size() && text[i + 1] == ':') return false;
            continue;
        }
        if (!isLetter(c) && !isDigit(c)) return false;
    }
    return true;
}

bool isObjectId(std::string_view text) {
    // The size test guards text[1]. Refusing a leading zero rules out "v0" and gives each object
    // one spelling, so "v01" is no id. Twenty characters leave 19 digits, and the largest such
    // number, just under 10^19, fits in 64 unsigned bits.
    if (text.size() < 2 || text.size() > 20 || text.front() != 'v' || text[1] == '0') return false;
    for (char c : text.substr(1)) {
        if (!isDigit(c)) return false;
    }
    return true;
}

// A number as JSON writes it: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view text) {
    std::size_t i = 0;
    // Moves the shared index i over a run of digits and tells whether there was at least one.
    auto digits = [&] {
        std::size_t start = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        return i > start;
    };
    if (i < text.size() && text[i] == '-') ++i;
    // A leading zero must stand alone. For "01" only the zero is consumed, i stays at 1, and the
    // final length comparison refuses the text.
    if (i < text.size() && text[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == text.size();
}

// The quoted case comes first, so "nil" or "v2" in quotes is passed on as text and not as a
// keyword or an id.
sim::Result<Argument> parseArgument(const Token& token) {
    if (token.kind == Token::Kind::String) return Argument{token.text};
    const std::string& word = token.text;
    if (word == "YES") return Argument{true};
    if (word == "NO") return Argument{false};
    if (word == "nil") return Argument{NilArgument{}};
    if (isObjectId(word)) return Argument{ObjectReference{word}};
    // The grammar is checked before conversion because from_chars alone would also accept forms
    // such as "inf", "nan" and "01".
    if (!isJsonNumber(word)) {
        return sim::usageError("argument '" + word +
                               "' is none of YES, NO, nil, a \"string\", a number or an object id");
    }
    double value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // A number can be well formed and still not fit a double: 1e999 ends here.
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
        return sim::usageError("number '" + word + "' is out of range");
    }
    return Argument{value};
}

std::size_t colonCount(std::string_view selector) {
    std::size_t count = 0;
    for (char c : selector) count += c == ':';
    return count;
}

// The words of a command after its keyword, checked for count and kind.
class Words {
  public:
    // Borrows the tokens, so the vector must outlive this object. It must also hold at least the
    // keyword, or size() - 1 would wrap around; parseCommand refuses an empty list beforehand.
    explicit Words(const std::vector<Token>& tokens) : tokens_(tokens) {}

    sim::Status expectCount(std::size_t least, std::size_t most, const char* usage) const {
        std::size_t given = tokens_.size() - 1;
        if (given < least || given > most) return sim::usageError(std::string("usage: ") + usage);
        return {};
    }
    // Index 0 is the word after the keyword: in "send v1 hidden", at(1) is "hidden". The index is
    // not checked, so expectCount has to come first.
    const Token& at(std::size_t index) const { return tokens_[index + 1]; }
    std::size_t count() const { return tokens_.size() - 1; }

  private:
    const std::vector<Token>& tokens_;
};

// A quoted token is refused even if its text would be valid, so new "Foo" is an error.
sim::Status checkWord(const Token& token, bool (*valid)(std::string_view), const char* what) {
    if (token.kind != Token::Kind::Word || !valid(token.text))
        return sim::usageError("'" + token.text + "' is not " + what);
    return {};
}

ParseResult parseNew(const Words& words) {
    if (sim::Status e = words.expectCount(1, 1, "new CLASS"); !e) return std::move(e).error();
    if (sim::Status e = checkWord(words.at(0), isIdentifier, "a class name"); !e)
        return std::move(e).error();
    return Command{NewCommand{words.at(0).text}};
}

// The count check lets through two or three words; the selector's colons then decide which is
// right. "send v1 setHidden: YES" has one colon and three words and passes, while "send v1 hidden
// YES" is refused because the selector takes no argument.
ParseResult parseSend(const Words& words) {
    if (sim::Status e = words.expectCount(2, 3, "send ID SELECTOR [ARG]"); !e)
        return std::move(e).error();
    if (sim::Status e = checkWord(words.at(0), isObjectId, "an object id (v1, v2, ...)"); !e)
        return std::move(e).error();
    if (sim::Status e = checkWord(words.at(1), isSelector, "a selector"); !e)
        return std::move(e).error();
    const std::string& selector = words.at(1).text;
    std::size_t colons = colonCount(selector);
    if (colons > 1)
        return sim::usageError("selector '" + selector + "' takes more than one argument");
    // Catches a selector such as "a:b", which isSelector accepts and which has one colon in the
    // wrong place.
    if (colons == 1 && selector.back() != ':') {
        return sim::usageError("selector '" + selector + "' must end in ':'");
    }
    SendCommand command{words.at(0).text, selector, std::nullopt};
    if (colons == 1) {
        if (words.count() != 3)
            return sim::usageError("selector '" + selector + "' takes an argument");
        sim::Result<Argument> argument = parseArgument(words.at(2));
        if (!argument) return std::move(argument).error();
        command.argument = std::move(argument).value();
    } else if (words.count() != 2) {
        return sim::usageError("selector '" + selector + "' takes no argument");
    }
    return Command{std::move(command)};
}

ParseResult parseState(const Words& words) {
    if (sim::Status e = words.expectCount(1, 1, "state ID"); !e) return std::move(e).error();
    if (sim::Status e = checkWord(words.at(0), isObjectId, "an object id (v1, v2, ...)"); !e)
        return std::move(e).error();
    return Command{StateCommand{words.at(0).text}};
}

ParseResult parseHooked(const Words& words) {
    if (sim::Status e = words.expectCount(2, 2, "hooked CLASS SELECTOR"); !e)
        return std::move(e).error();
    if (sim::Status e = checkWord(words.at(0), isIdentifier, "a class name"); !e)
        return std::move(e).error();
    if (sim::Status e = checkWord(words.at(1), isSelector, "a selector"); !e)
        return std::move(e).error();
    return Command{HookedCommand{words.at(0).text, words.at(1).text}};
}

ParseResult parseSnapshot(const Words& words) {
    if (sim::Status e = words.expectCount(2, 2, "snapshot ID FILE.png"); !e)
        return std::move(e).error();
    if (sim::Status e = checkWord(words.at(0), isObjectId, "an object id (v1, v2, ...)"); !e)
        return std::move(e).error();
    // The file name may be a word or a string, and quoting allows spaces in it. Only a quoted name
    // can be empty.
    if (words.at(1).text.empty()) return sim::usageError("the picture's file name is empty");
    return Command{SnapshotCommand{words.at(0).text, words.at(1).text}};
}

ParseResult parseStatus(const Words& words) {
    if (sim::Status e = words.expectCount(0, 0, "status"); !e) return std::move(e).error();
    return Command{StatusCommand{}};
}

ParseResult parseScreenshot(const Words& words) {
    constexpr const char* kUsage = "screenshot FILE.png [1|2|3]";
    if (sim::Status e = words.expectCount(1, 2, kUsage); !e) return std::move(e).error();
    if (words.at(0).text.empty()) return sim::usageError("the picture's file name is empty");
    int scale = 2;
    if (words.count() == 2) {
        const std::string& given = words.at(1).text;
        // The size is tested before given[0] is read, since a quoted token may be empty. Digits
        // beyond one are refused, so "02" is no scale.
        if (words.at(1).kind == Token::Kind::String || given.size() != 1 || given[0] < '1' ||
            given[0] > '3')
            return sim::usageError(std::string("usage: ") + kUsage + " (the scale is 1, 2 or 3)");
        scale = given[0] - '0';
    }
    return Command{ScreenshotCommand{words.at(0).text, scale}};
}

// A whole number of decimal digits only (no sign, no exponent), within `most`.
std::optional<unsigned long long> wholeNumber(const Token& token, unsigned long long most) {
    // from_chars takes no sign for an unsigned type and reports overflow through ec, so "-1",
    // "+1", "1e3" and numbers beyond 64 bits all give nothing. Leading zeros are accepted: "007"
    // is 7.
    if (token.kind != Token::Kind::Word || token.text.empty()) return std::nullopt;
    unsigned long long value = 0;
    const char* end = token.text.data() + token.text.size();
    auto [stop, ec] = std::from_chars(token.text.data(), end, value);
    if (ec != std::errc() || stop != end || value > most) return std::nullopt;
    return value;
}

ParseResult parseFrame(const Words& words) {
    if (sim::Status e = words.expectCount(2, 2, "frame SINCE SCALE"); !e)
        return std::move(e).error();
    std::optional<unsigned long long> since =
        wholeNumber(words.at(0), std::numeric_limits<unsigned long long>::max());
    if (!since)
        return sim::usageError("'" + words.at(0).text +
                               "' is not a frame generation (a whole number, 0 for none)");
    std::optional<unsigned long long> scale = wholeNumber(words.at(1), kMaxFrameScale);
    // wholeNumber enforces only the upper limit, so 4 yields nothing, while 0 arrives as a value
    // and is refused here. The cast to unsigned below therefore loses nothing.
    if (!scale || *scale < kMinFrameScale)
        return sim::usageError("'" + words.at(1).text + "' is not a scale (1, 2 or 3)");
    return Command{FrameCommand{*since, static_cast<unsigned>(*scale)}};
}

ParseResult parseOpenUrl(const Words& words) {
    if (sim::Status e = words.expectCount(1, 1, "openurl \"URL\""); !e) return std::move(e).error();
    // The URL must be quoted and not empty; whether the text forms a URL is not decided here.
    if (words.at(0).kind != Token::Kind::String)
        return sim::usageError("the URL must be a \"string\"");
    if (words.at(0).text.empty()) return sim::usageError("the URL is empty");
    return Command{OpenUrlCommand{words.at(0).text}};
}

ParseResult parseQuit(const Words& words) {
    if (sim::Status e = words.expectCount(0, 0, "quit"); !e) return std::move(e).error();
    return Command{QuitCommand{}};
}

}  // namespace

ParseResult parseCommand(std::string_view line) {
    // The length is measured before the carriage return is dropped, so that character counts
    // toward the limit.
    if (line.size() > kMaxLineLength) return sim::usageError("the line is too long");
    // Done before tokenizing, where a carriage return would be refused as a control character.
    // Only one is removed.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    sim::Result<std::vector<Token>> tokens = tokenize(line);
    if (!tokens) return std::move(tokens).error();
    // Also covers a line of blanks alone, and makes front() and Words valid below.
    if (tokens->empty()) return sim::usageError("empty line");
    const Token& keyword = tokens->front();
    Words words(*tokens);
    // A quoted keyword matches no command and falls through to the error, so "quit" in quotes does
    // not end the app.
    if (keyword.kind == Token::Kind::Word) {
        if (keyword.text == "new") return parseNew(words);
        if (keyword.text == "send") return parseSend(words);
        if (keyword.text == "state") return parseState(words);
        if (keyword.text == "hooked") return parseHooked(words);
        if (keyword.text == "snapshot") return parseSnapshot(words);
        if (keyword.text == "status") return parseStatus(words);
        if (keyword.text == "screenshot") return parseScreenshot(words);
        if (keyword.text == "frame") return parseFrame(words);
        if (keyword.text == "openurl") return parseOpenUrl(words);
        if (keyword.text == "quit") return parseQuit(words);
    }
    return sim::usageError(
        "unknown command '" + keyword.text +
        "' (known: new, send, state, hooked, snapshot, status, screenshot, frame, openurl, quit)");
}

}  // namespace sim::apps
