/*
 * Extracts facts from init rc scripts, SELinux policy and context files, HIDL interface files and
 * XML, as lists of strings that a test can compare. The line-based readers take each line from
 * forEachLine, match it against a strict expression and collect the captured part. A line of the
 * wrong form becomes a non-fatal gtest failure with path and line number, and reading goes on, so
 * a returned list may be incomplete once a failure is recorded. Lists gathered from files are
 * sorted to make their order irrelevant, except in rcTriggerCommands, where order carries meaning.
 * XML goes through the xmllint command instead.
 */
#include "DeviceFiles.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace {

using LineReader = std::function<void(const std::string& line, int number)>;

// Calls |read| with every line that is neither blank nor a comment.
void forEachLine(const std::string& path, const LineReader& read) {
    std::ifstream in(path);
    if (!in) {
        // The caller still gets a list, an empty one, so this failure is what tells an unreadable
        // file from one with no matches.
        ADD_FAILURE() << path << ": cannot be read";
        return;
    }
    std::string line;
    // The number also advances over skipped lines, so that messages give the line's real place in
    // the file.
    for (int number = 1; std::getline(in, line); ++number) {
        size_t start = line.find_first_not_of(" \t");
        // A '#' counts as a comment only at the start of the text; later in a line it stays part
        // of it.
        if (start == std::string::npos || line[start] == '#') continue;
        // Indentation is dropped so that readers can test for a keyword at position 0. Trailing
        // blanks stay: "user root " fails in rcOptionValues.
        read(line.substr(start), number);
    }
}

// Duplicates are kept, so something declared twice in a file shows up twice in a comparison.
std::vector<std::string> sorted(std::vector<std::string> values) {
    std::sort(values.begin(), values.end());
    return values;
}

std::string unexpected(const std::string& path, int number, const std::string& expected) {
    return path + ":" + std::to_string(number) + ": expected " + expected;
}

// Standard output of |command|, or an empty text when it fails.
std::string outputOf(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        // WIFEXITED is false for -1, so xmlWellFormed treats a pipe that could not be opened as a
        // failure.
        return out;
    }
    char buffer[4096];
    // The pipe is drained before pclose, which waits for the command; closing early could kill a
    // command that is still writing.
    for (size_t got; (got = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) out.append(buffer, got);
    *status = pclose(pipe);
    return out;
}

// Makes one shell word of the text. Nothing is special between single quotes except the quote
// itself, which is closed, escaped and reopened: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string escaped;
    for (char c : text) escaped += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "'" + escaped + "'";
}

}  // namespace

// Every line with the command's verb must have exactly the given form. For "chown system system",
// the line "chown system system /proc/touch" yields "/proc/touch", while "chown root root
// /proc/touch" is a failure rather than being passed over.
std::vector<std::string> rcNodes(const std::string& path, const std::string& command) {
    std::vector<std::string> nodes;
    // The blank at the end keeps a longer keyword with the same beginning from matching.
    const std::string verb = command.substr(0, command.find(' ')) + " ";
    const std::regex form(command + R"( (/proc/[A-Za-z0-9_]+))");
    forEachLine(path, [&](const std::string& line, int number) {
        if (line.rfind(verb, 0) != 0) return;
        std::smatch match;
        if (std::regex_match(line, match, form)) {
            nodes.push_back(match[1]);
        } else {
            ADD_FAILURE() << unexpected(path, number, "\"" + command + " /proc/NODE\"");
        }
    });
    return sorted(nodes);
}

std::vector<std::string> rcServicePaths(const std::string& path) {
    std::vector<std::string> paths;
    // The path ends at the first blank; arguments after it are accepted and dropped.
    const std::regex form(R"(service \S+ (/\S+)( .*)?)");
    forEachLine(path, [&](const std::string& line, int number) {
        if (line.rfind("service ", 0) != 0) return;
        std::smatch match;
        if (std::regex_match(line, match, form)) {
            paths.push_back(match[1]);
        } else {
            ADD_FAILURE() << unexpected(path, number, "\"service NAME /PATH [ARGS]\"");
        }
    });
    return sorted(paths);
}

// Gathers the option over the whole file, whichever service it belongs to. The value must be a
// single word: with "group", the line "group system input" is a failure.
std::vector<std::string> rcOptionValues(const std::string& path, const std::string& option) {
    std::vector<std::string> values;
    forEachLine(path, [&](const std::string& line, int number) {
        if (line.rfind(option + " ", 0) != 0) return;
        std::string value = line.substr(option.size() + 1);
        if (value.empty() || value.find_first_of(" \t") != std::string::npos) {
            ADD_FAILURE() << unexpected(path, number, "\"" + option + " VALUE\"");
            return;
        }
        values.push_back(value);
    });
    return sorted(values);
}

std::vector<std::string> rcServiceInterfaces(const std::string& path) {
    std::vector<std::string> interfaces;
    const std::regex form(R"(interface (\S+@[0-9]+\.[0-9]+::I\S+) (\S+))");
    // Tracks whether the current line is inside a service block, because init knows "interface"
    // only as a service option.
    bool inService = false;
    forEachLine(path, [&](const std::string& line, int number) {
        // A section runs until the next one begins.
        for (const char* section : {"on ", "import "}) {
            if (line.rfind(section, 0) == 0) inService = false;
        }
        if (line.rfind("service ", 0) == 0) inService = true;
        if (line.rfind("interface ", 0) != 0) return;
        std::smatch match;
        // Checked before the form, so a misplaced line is reported for its place even when it is
        // otherwise well formed.
        if (!inService) {
            ADD_FAILURE() << unexpected(path, number, "\"interface\" only in a service block");
        } else if (std::regex_match(line, match, form)) {
            interfaces.push_back(match[1].str() + " " + match[2].str());
        } else {
            ADD_FAILURE() << unexpected(path, number,
                                        "\"interface package@MAJOR.MINOR::IName INSTANCE\"");
        }
    });
    return sorted(interfaces);
}

// The file may hold nothing but proc entries: any other statement is a failure, while a
// well-formed entry of another type is skipped.
std::vector<std::string> genfsProcPaths(const std::string& path, const std::string& type) {
    std::vector<std::string> paths;
    const std::regex form(R"(genfscon proc (/\S+) u:object_r:([a-z0-9_]+):s0)");
    forEachLine(path, [&](const std::string& line, int number) {
        std::smatch match;
        if (!std::regex_match(line, match, form)) {
            ADD_FAILURE() << unexpected(path, number, "\"genfscon proc /NODE u:object_r:TYPE:s0\"");
        } else if (match[2] == type) {
            // genfscon paths start at the root of the proc filesystem, so "/touch" becomes
            // "/proc/touch", the shape rcNodes returns.
            paths.push_back("/proc" + match[1].str());
        }
    });
    return sorted(paths);
}

// Returns those candidates that an entry of the given type covers. One covered by two entries
// appears twice, and one covered by none is simply absent.
std::vector<std::string> fileContextsMatches(const std::string& path, const std::string& type,
                                             const std::vector<std::string>& candidates) {
    std::vector<std::string> matched;
    const std::regex form(R"((/\S+)\s+u:object_r:([a-z0-9_]+):s0)");
    forEachLine(path, [&](const std::string& line, int number) {
        std::smatch match;
        if (!std::regex_match(line, match, form)) {
            ADD_FAILURE() << unexpected(path, number, "\"/PATH-REGEX u:object_r:TYPE:s0\"");
            return;
        }
        if (match[2] != type) return;
        // file_contexts entries are POSIX extended expressions, matched whole.
        std::regex entry;
        // Catching the exception turns a malformed expression into a failure naming its line, and
        // the remaining entries are still read.
        try {
            entry.assign(match[1].str(), std::regex::extended);
        } catch (const std::regex_error& error) {
            ADD_FAILURE() << unexpected(path, number,
                                        "a POSIX extended regular expression before the label (" +
                                                std::string(error.what()) + ")");
            return;
        }
        for (const std::string& candidate : candidates) {
            // regex_match needs the whole candidate: an entry "/vendor/bin/touch" does not cover
            // "/vendor/bin/touch2".
            if (std::regex_match(candidate, entry)) matched.push_back(candidate);
        }
    });
    return sorted(matched);
}

std::vector<std::string> hwserviceNames(const std::string& path, const std::string& type) {
    std::vector<std::string> names;
    const std::regex form(R"((\S+)\s+u:object_r:([a-z0-9_]+):s0)");
    forEachLine(path, [&](const std::string& line, int number) {
        std::smatch match;
        if (!std::regex_match(line, match, form)) {
            ADD_FAILURE() << unexpected(path, number, "\"package::IName u:object_r:TYPE:s0\"");
        } else if (match[2] == type) {
            names.push_back(match[1]);
        }
    });
    return sorted(names);
}

std::vector<std::string> typeAttributes(const std::string& path, const std::string& type) {
    std::vector<std::string> attributes;
    // A repeated group keeps just its last repetition, so the outer group captures the whole list
    // for a second expression to walk. From "type touch, domain, extra;" it captures ", domain,
    // extra", which yields "domain" and "extra".
    const std::regex form(R"(type ([a-z0-9_]+)((, *[a-z0-9_]+)*);)");
    const std::regex attribute(R"([a-z0-9_]+)");
    forEachLine(path, [&](const std::string& line, int number) {
        if (line.rfind("type ", 0) != 0) return;
        std::smatch match;
        if (!std::regex_match(line, match, form)) {
            ADD_FAILURE() << unexpected(path, number, "\"type TYPE, ATTRIBUTE, ...;\"");
            return;
        }
        if (match[1] != type) return;
        // A named copy, because the iterator refers into the string and must not outlive it.
        const std::string list = match[2];
        for (std::sregex_iterator it(list.begin(), list.end(), attribute), end; it != end; ++it) {
            attributes.push_back(it->str());
        }
    });
    return sorted(attributes);
}

// Lists the names a policy file declares through the statements in the table; lines starting with
// none of the listed keywords are passed over.
std::vector<std::string> policyDeclarations(const std::string& path) {
    struct Statement {
        const char* start;
        std::regex form;
        const char* expected;
        std::vector<std::string> names;  // "%" stands for the name given
    };
    // One hal_attribute line declares three names: "hal_attribute(touch);" gives hal_touch,
    // hal_touch_client and hal_touch_server.
    const std::vector<Statement> statements = {
            {"type ",
             std::regex(R"(type ([a-z0-9_]+)(, *[a-z0-9_]+)*;)"),
             "\"type TYPE, ATTRIBUTE, ...;\"",
             {"%"}},
            {"attribute ", std::regex(R"(attribute ([a-z0-9_]+);)"), "\"attribute NAME;\"", {"%"}},
            {"hal_attribute(",
             std::regex(R"(hal_attribute\(([a-z0-9_]+)\);)"),
             "\"hal_attribute(NAME);\"",
             {"hal_%", "hal_%_client", "hal_%_server"}},
    };
    std::vector<std::string> names;
    forEachLine(path, [&](const std::string& line, int number) {
        for (const Statement& statement : statements) {
            // The match is anchored at position 0, so "hal_attribute(" is not mistaken for
            // "attribute ".
            if (line.rfind(statement.start, 0) != 0) continue;
            std::smatch match;
            if (!std::regex_match(line, match, statement.form)) {
                ADD_FAILURE() << unexpected(path, number, statement.expected);
                return;
            }
            for (std::string name : statement.names) {
                // Each template must contain a '%': without one, find gives npos and replace
                // throws.
                names.push_back(name.replace(name.find('%'), 1, match[1].str()));
            }
        }
    });
    return sorted(names);
}

std::vector<std::string> teDeclarations(const std::string& dir) {
    std::vector<std::string> names;
    // Looks at direct entries, not subdirectories. Their order is unspecified, which the final
    // sort evens out.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".te") continue;
        std::vector<std::string> declared = policyDeclarations(entry.path());
        names.insert(names.end(), declared.begin(), declared.end());
    }
    return sorted(names);
}

std::vector<std::string> attributesFileDeclarations(const std::string& dir) {
    const std::string path = dir + "/attributes";
    // Absence is allowed here and means no declarations; forEachLine would report it as a failure.
    if (!std::filesystem::exists(path)) return {};
    return policyDeclarations(path);
}

std::vector<std::string> contextsFiles(const std::string& dir) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        const std::string suffix = "contexts";
        // The length test comes first because the subtraction below would wrap around for a
        // shorter name. For "file_contexts" the comparison starts at 13 - 8 = 5.
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            files.push_back(name);
        }
    }
    return sorted(files);
}

std::vector<std::string> halInterfaces(const std::string& path) {
    // Filled by the package line and used by later interface lines, so the package has to come
    // first.
    std::string package;
    std::vector<std::string> interfaces;
    const std::regex packageForm(R"(package ([a-z][a-z0-9_.]*@[0-9]+\.[0-9]+);)");
    const std::regex interfaceForm(R"(interface (I[A-Za-z0-9_]*)( extends \S+)? \{)");
    forEachLine(path, [&](const std::string& line, int number) {
        std::smatch match;
        if (line.rfind("package ", 0) == 0) {
            if (std::regex_match(line, match, packageForm)) {
                package = match[1];
            } else {
                ADD_FAILURE() << unexpected(path, number, "\"package NAME@MAJOR.MINOR;\"");
            }
        } else if (line.rfind("interface ", 0) == 0) {
            if (std::regex_match(line, match, interfaceForm) && !package.empty()) {
                interfaces.push_back(package + "::" + match[1].str());
            } else {
                ADD_FAILURE() << unexpected(path, number,
                                            "\"interface IName {\" after the package line");
            }
        }
    });
    return sorted(interfaces);
}

// Returns a one-element list in either case, so that a failed comparison with "well-formed" prints
// xmllint's complaint.
std::vector<std::string> xmlWellFormed(const std::string& path) {
    int status = 0;
    // popen captures standard output alone, so the error text is redirected into it.
    std::string complaint = outputOf("xmllint --noout " + quoted(path) + " 2>&1", &status);
    // The exit code has meaning only after a normal exit, hence the order of the two tests.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {"well-formed"};
    return {complaint.empty() ? "xmllint failed to run" : complaint};
}

std::vector<std::string> xmlValues(const std::string& path, const std::string& query) {
    int status = 0;
    // xmllint prints each selected text or attribute node on a line of its own.
    std::string out = outputOf(
            "xmllint --xpath " + quoted(query) + " " + quoted(path) + " 2>/dev/null", &status);
    std::vector<std::string> values;
    // The raw string needs its own delimiter because the pattern itself contains a parenthesis
    // followed by a quote.
    const std::regex attribute(R"re( ?[A-Za-z_-]+="([^"]*)")re");
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        // An attribute such as name="default" is reduced to default; a text line is kept as it is.
        values.push_back(std::regex_match(line, match, attribute) ? match[1].str() : line);
    }
    return sorted(values);
}

// Returns the commands split into words and in file order, since init runs them in that order.
// Several blocks for the same trigger are joined one after another.
std::vector<std::vector<std::string>> rcTriggerCommands(const std::string& path,
                                                        const std::string& trigger) {
    std::vector<std::vector<std::string>> commands;
    // A section runs from its `on` or `service` line to the next one.
    bool inTrigger = false;
    forEachLine(path, [&](const std::string& line, int number) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word);
        if (words[0] == "on" || words[0] == "service") {
            if (words[0] == "on" && words.size() < 2) {
                ADD_FAILURE() << unexpected(path, number, "\"on TRIGGER\"");
            }
            // Exactly two words are required, so "on boot && property:a=1" does not count as
            // "boot". Any other section line ends the collecting.
            inTrigger = words[0] == "on" && words.size() == 2 && words[1] == trigger;
        } else if (inTrigger) {
            commands.push_back(words);
        }
    });
    return commands;
}
