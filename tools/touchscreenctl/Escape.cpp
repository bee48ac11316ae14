/*
 * Turns text that may hold arbitrary bytes into forms fit to print, and turns one of those forms
 * back. Three of the printed forms share a single loop, cEscapes(), whose mode decides whether
 * backslashes and double quotes are escaped. Bytes above 0x7f leave that loop for a UTF-8 decoder,
 * which tells a C1 control from an ordinary character. The JSON form has its own loop that works
 * byte by byte and never decodes. No state is kept between calls.
 */
#include "Escape.h"

#include <cstdio>

namespace touchscreenctl {

namespace {

constexpr unsigned char kC1First = 0x80;
constexpr unsigned char kC1Last = 0x9f;

bool isC1(unsigned c) {
    return c >= kC1First && c <= kC1Last;
}

// |c| is unsigned so that %02x prints two digits; a negative char would be widened to int and
// print as eight.
void appendHex(unsigned char c, std::string* out) {
    char escaped[8];
    (void)snprintf(escaped, sizeof(escaped), "\\x%02x", c);
    *out += escaped;
}

// The length of the well-formed UTF-8 sequence at |at| and its code point,
// or 0 when there is none.
size_t utf8Sequence(const std::string& text, size_t at, unsigned* codePoint) {
    auto lead = static_cast<unsigned char>(text[at]);
    // Leads 0xc0 and 0xc1 could only start overlong forms, and 0x80 to 0xbf are continuation
    // bytes, so they get length 0.
    size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
    if (length == 0 || lead > 0xf4 || at + length > text.size()) return 0;
    // The shift leaves the lead's payload bits: 0x1f, 0x0f or 0x07 for lengths 2, 3 and 4. For C2
    // 9B, 0xc2 gives 2, then 2 << 6 | 0x1b is 0x9b, a C1 control.
    unsigned value = lead & (0x7f >> length);
    for (size_t k = 1; k < length; ++k) {
        auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xc0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3f);
    }
    *codePoint = value;
    return length;
}

// A C1 control reaches a terminal as a raw byte 0x80..0x9f (8-bit CSI is
// 0x9b) or as its UTF-8 form (U+009B): both are escaped, byte by byte. Any
// other character of UTF-8 stays as it is, and so does a byte from 0xa0 up.
size_t appendAbove7f(const std::string& text, size_t at, std::string* out) {
    unsigned codePoint = 0;
    size_t length = utf8Sequence(text, at, &codePoint);
    if (length == 0) {
        auto c = static_cast<unsigned char>(text[at]);
        if (isC1(c)) {
            appendHex(c, out);
        } else {
            *out += static_cast<char>(c);
        }
        // A byte that starts no sequence is consumed alone, so the bytes after it are examined
        // afresh.
        return 1;
    }
    for (size_t k = 0; k < length; ++k) {
        if (isC1(codePoint)) {
            appendHex(static_cast<unsigned char>(text[at + k]), out);
        } else {
            *out += text[at + k];
        }
    }
    return length;
}

enum class Escapes { kLine, kQuoted, kTerminal };

std::string cEscapes(const std::string& text, Escapes escapes) {
    bool inQuotes = escapes == Escapes::kQuoted;
    bool backslash = escapes != Escapes::kTerminal;
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        auto c = static_cast<unsigned char>(text[at]);
        if (c > 0x7f) {
            // The loop's own ++at counts one of the bytes consumed, hence the - 1.
            at += appendAbove7f(text, at, &out) - 1;
        } else if (c == '\n') {
            out += "\\n";
        } else if ((inQuotes && c == '"') || (backslash && c == '\\')) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            appendHex(c, &out);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    // Unsigned, or a byte such as 0x9b would compare as below 0x20 and print with too many hex
    // digits.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7f) {
            char escaped[8];
            (void)snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string quoted(const std::string& text) {
    return "\"" + cEscapes(text, Escapes::kQuoted) + "\"";
}

std::string escaped(const std::string& text) {
    return cEscapes(text, Escapes::kLine);
}

std::string terminalSafe(const std::string& text) {
    return cEscapes(text, Escapes::kTerminal);
}

std::string quotedStart(const std::string& text) {
    constexpr size_t kShown = 64;
    // The cut counts bytes and may split a character: E2 82 AC cut after two bytes shows E2 raw
    // and 82 as \x82.
    if (text.size() <= kShown) return quoted(text);
    return quoted(text.substr(0, kShown)) + "... (" + std::to_string(text.size()) + " bytes)";
}

// |out| is cleared first, so it must not be |text| itself. After false it holds what was decoded
// before the bad escape.
bool unescape(const std::string& text, std::string* out) {
    out->clear();
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            *out += text[at];
            continue;
        }
        // Steps onto the letter after the backslash; a backslash that ends the text has none.
        if (++at == text.size()) return false;
        char kind = text[at];
        if (kind == 'n') {
            *out += '\n';
        } else if (kind == '\\' || kind == '"') {
            *out += kind;
        } else if (kind == 'x' && at + 2 < text.size() && hexDigit(text[at + 1]) >= 0 &&
                   hexDigit(text[at + 2]) >= 0) {
            *out += static_cast<char>(hexDigit(text[at + 1]) * 16 + hexDigit(text[at + 2]));
            // Stops on the second digit, and the loop's ++at then passes it: \x41 gives 4 * 16 + 1
            // = 65, 'A'.
            at += 2;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace touchscreenctl
