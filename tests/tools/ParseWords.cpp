/*
 * Turns a list of words into an argument vector and hands it to parseCommandLine().
 */
#include "ParseWords.h"

Parsed parse(std::vector<std::string> words) {
    words.insert(words.begin(), "touchscreenctl");
    std::vector<char*> argv;
    // The pointers lead into |words|, so the program's name must be inserted before they are
    // taken.
    for (std::string& word : words) argv.push_back(word.data());
    Parsed parsed;
    parsed.ok = touchscreenctl::parseCommandLine(static_cast<int>(argv.size()), argv.data(),
                                                 "/start", &parsed.options, &parsed.error);
    return parsed;
}
