/*
 * Parses a table of driver writes and their expected results into NodeCase values, and renders
 * texts, answers and rows for messages. readNodeCases goes line by line and hands a row to
 * readRow, which takes the fields in column order through a RowReader, a cursor that moves forward
 * over the row. One bad row empties the whole result, and its message gains the path and line
 * number on the way out. A single name table serves both directions, parsing an answer and
 * printing it.
 */
#include "NodeCases.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

struct ErrnoName {
    const char* name;
    int value;
};

// The refusals a node may give; a driver that needs another adds it here.
constexpr ErrnoName kAnswers[] = {
        {"ok", 0}, {"EINVAL", EINVAL}, {"EPERM", EPERM}, {"EACCES", EACCES}, {"EIO", EIO},
};

// Gives 0 to 15, or -1 for other characters, so the sign must be tested before use; 'b' gives 'b'
// - 'a' + 10 = 11.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads one word of a row from |at|: "-", a bare word, or a quoted text with
// an optional *N. Leaves |at| after it.
class RowReader {
  public:
    explicit RowReader(const std::string& row) : row_(row) {}

    // A # where a field would start ends the row, so a row may carry a trailing comment. Inside a
    // bare word it is kept, since word() stops at a space or tab.
    bool atEnd() {
        skipSpace();
        return at_ >= row_.size() || row_[at_] == '#';
    }

    bool word(std::string* out) {
        if (atEnd()) return false;
        size_t end = row_.find_first_of(" \t", at_);
        if (end == std::string::npos) end = row_.size();
        *out = row_.substr(at_, end - at_);
        at_ = end;
        return true;
    }

    // Takes a lone "-", which stands for none.
    bool dash() {
        if (atEnd() || row_[at_] != '-') return false;
        // The dash must stand alone; "-5" is refused here with at_ unmoved, so word() can still
        // read it.
        if (at_ + 1 < row_.size() && row_[at_ + 1] != ' ' && row_[at_ + 1] != '\t') return false;
        ++at_;
        return true;
    }

    // A quoted text; false, with |error| set, when there is none.
    bool text(std::string* out, std::string* error) {
        if (atEnd() || row_[at_] != '"') return fail("a text in double quotes", error);
        std::string text;
        for (++at_; at_ < row_.size() && row_[at_] != '"'; ++at_) {
            char c = row_[at_];
            if (c != '\\') {
                text += c;
                continue;
            }
            // A backslash as the row's last character leaves at_ at the end, and the check after
            // the loop then reports the missing closing quote.
            if (++at_ >= row_.size()) break;
            if (!escaped(&text)) return fail("one of \\n \\t \\\\ \\\" \\0 \\xHH", error);
        }
        if (at_ >= row_.size()) return fail("the closing double quote", error);
        ++at_;
        *out = text;
        if (at_ < row_.size() && row_[at_] == '*') return repeat(out, error);
        return true;
    }

  private:
    void skipSpace() {
        while (at_ < row_.size() && (row_[at_] == ' ' || row_[at_] == '\t')) ++at_;
    }

    bool escaped(std::string* text) {
        switch (row_[at_]) {
            case 'n':
                *text += '\n';
                return true;
            case 't':
                *text += '\t';
                return true;
            case '\\':
            case '"':
                *text += row_[at_];
                return true;
            // One NUL byte, with no further digits taken: \012 is a NUL followed by the characters
            // 1 and 2.
            case '0':
                *text += '\0';
                return true;
            case 'x': {
                // at_ is on the x, so both digits must lie within the row. \x0a gives 0 * 16 + 10
                // = 10.
                if (at_ + 2 >= row_.size()) return false;
                int high = hexDigit(row_[at_ + 1]);
                int low = hexDigit(row_[at_ + 2]);
                if (high < 0 || low < 0) return false;
                *text += static_cast<char>(high * 16 + low);
                // Stops on the second digit; the loop in text() steps past it.
                at_ += 2;
                return true;
            }
        }
        return false;
    }

    // Expects |out| to hold the text once and at_ to be on the *: "ab"*3 becomes ababab. The limit
    // of four digits keeps atoi in range and the copies bounded.
    bool repeat(std::string* out, std::string* error) {
        size_t start = ++at_;
        while (at_ < row_.size() && row_[at_] >= '0' && row_[at_] <= '9') ++at_;
        if (at_ == start || at_ - start > 4) return fail("a count of 1 to 9999 after *", error);
        std::string once = *out;
        out->clear();
        for (int n = atoi(row_.substr(start, at_ - start).c_str()); n > 0; --n) *out += once;
        return true;
    }

    bool fail(const std::string& expected, std::string* error) {
        *error = "expected " + expected;
        return false;
    }

    // A reference, so the row must outlive the reader.
    const std::string& row_;
    size_t at_ = 0;
};

bool answerByName(const std::string& name, int* answer) {
    for (const ErrnoName& known : kAnswers) {
        if (name == known.name) {
            *answer = known.value;
            return true;
        }
    }
    return false;
}

// Fills |c| from |row|; false with |error| set when it does not fit.
bool readRow(const std::string& row, NodeCase* c, std::string* error) {
    RowReader reader(row);
    // The result needs no check: readNodeCases skips blank and comment lines, so a first word is
    // there.
    reader.word(&c->node);
    c->writes = !reader.dash();
    if (c->writes && !reader.text(&c->write, error)) return false;
    std::string answer;
    if (!reader.word(&answer)) return (*error = "expected ANSWER"), false;
    // Without a write there is nothing to answer, and c->answer keeps its 0.
    if (!c->writes && answer != "-") {
        return (*error = "expected - as the ANSWER of a row without a write"), false;
    }
    if (c->writes && !answerByName(answer, &c->answer)) {
        return (*error = "expected ok or an errno name as ANSWER, not " + answer), false;
    }
    if (!reader.text(&c->readsBack, error)) return false;
    if (c->node == "edge_grid_zone") {
        if (!reader.text(&c->getter, error)) return false;
    } else if (!reader.word(&c->getter)) {
        return (*error = "expected the getter's code"), false;
    }
    if (!reader.atEnd()) return (*error = "expected the end of the row"), false;
    return true;
}

}  // namespace

std::vector<NodeCase> readNodeCases(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot be read";
        return {};
    }
    std::vector<NodeCase> cases;
    std::string row;
    // Skipped lines are counted too, so the number matches the one an editor shows.
    for (int line = 1; std::getline(in, row); ++line) {
        size_t start = row.find_first_not_of(" \t");
        if (start == std::string::npos || row[start] == '#') continue;
        NodeCase c;
        c.line = line;
        std::string why;
        if (!readRow(row, &c, &why)) {
            *error = path + ":" + std::to_string(line) + ": " + why;
            return {};
        }
        cases.push_back(c);
    }
    // A file of comments alone is an error too, so an empty result comes with a message. On
    // success |error| is left untouched, so callers that test it must pass it in empty.
    if (cases.empty()) *error = path + ": no rows";
    return cases;
}

// The result can be pasted back into the table. A NUL comes out as \x00, which the reader takes as
// the same byte as \0.
std::string quotedText(const std::string& text) {
    std::string quoted = "\"";
    // Unsigned, so that bytes from 0x80 up do not turn negative, which would break the range test
    // and the two-digit hex.
    for (unsigned char c : text) {
        if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (c == '\\' || c == '"') {
            quoted += std::string("\\") + static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            snprintf(hex, sizeof(hex), "\\x%02x", c);
            quoted += hex;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

// A number that kAnswers lacks is still shown, e.g. "errno 2" for 2.
std::string answerName(int answer) {
    for (const ErrnoName& known : kAnswers) {
        if (answer == known.value) return known.name;
    }
    return "errno " + std::to_string(answer);
}

std::string caseName(const NodeCase& c) {
    return "node-cases.txt:" + std::to_string(c.line) + " " + c.node;
}
