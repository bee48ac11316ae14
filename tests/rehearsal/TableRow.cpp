/*
 * Plays one table row against the live nodes: makes its write, if it has one, then reads the node
 * both directly and through its getter. |what| gathers the expectation in words and |why| the
 * differences. The row passes when |why| ends up empty, so the caller must pass it in empty.
 */
#include "TableRow.h"

#include "LogCapture.h"
#include "LoggedLines.h"
#include "NodeIo.h"

bool checkRow(ITouchscreen& hal, const NodeCase& row, std::string* what, std::string* why) {
    const NodeMethods* m = nullptr;
    for (const NodeMethods& each : nodeMethods()) {
        if (row.node == each.node) m = &each;
    }
    if (m == nullptr) {
        *what = caseName(row);
        *why = "not a node of the driver";
        return false;
    }
    const std::string node = halPath(row.node);
    *what = caseName(row) + ":";
    if (row.writes) {
        SetterCall setter;
        // A write that a setter makes byte for byte goes through the HAL; other bytes are written
        // to the node directly.
        if (setterFor(row.node, row.write, &setter)) {
            logcapture::clear();
            bool ok = setter.call(hal);
            std::vector<LogLine> lines = logcapture::take();
            *what += " " + setter.name + " " + (row.answer == 0 ? "true" : "false") + ",";
            std::string refusal = std::string(m->writer) + " failed to write " + node +
                                  ", errno = " + std::to_string(row.answer);
            // A refusal needs both the false answer and the logged errno; for an accepted write
            // the log is not checked.
            if (ok != (row.answer == 0) || (row.answer != 0 && !loggedError(lines, refusal))) {
                *why += std::string(" it answered ") + (ok ? "true" : "false") + " and logged " +
                        loggedText(lines) + ";";
            }
        } else {
            int err = writeNode(node, row.write);
            *what += " write " + shown(row.write) + " " + answerName(row.answer) + ",";
            if (err != row.answer) *why += " the write gave " + answerName(err) + ";";
        }
    }
    int err = 0;
    std::string text = readNode(node, &err);
    std::string getter = getterResult(hal, row.node);
    *what += " reads " + shown(row.readsBack) + ", " + m->getter + "() " +
             (row.node == "edge_grid_zone" ? shown(row.getter) : row.getter);
    if (err != 0) {
        *why += " the read gave " + answerName(err) + ";";
    } else if (text != row.readsBack) {
        *why += " it reads " + shown(text) + ";";
    }
    if (getter != row.getter) *why += " the getter answered " + shown(getter) + ";";
    // Drops the last semicolon and puts the node in front, e.g. proc/game_mode: it reads "0\n".
    if (!why->empty()) *why = node + ":" + why->substr(0, why->size() - 1);
    return why->empty();
}
