#pragma once

#include <vector>

// One node operation as the benchmarks and the system-call driver run it.
// Operations of one family do the same thing to the node: the floor, the
// library's way and the usual ways of writing an integer, reading one or
// reading raw text.
struct Operation {
    const char* family;
    const char* variant;
    // Works on the node it is given, so it may run on a file of its own per
    // thread; the ten methods work on the path variables' node.
    bool takesNode;
    void (*call)(const char* node);
};

// The families, whose floor-with-log rows the others are compared to.
constexpr char kWriteInt[] = "write-int";
constexpr char kReadInt[] = "read-int";
constexpr char kReadChar[] = "read-char";

// The variants that every family has besides the library's.
constexpr char kFloor[] = "floor";
constexpr char kFloorLogged[] = "floor+log";
constexpr char kLibbase[] = "libbase";
constexpr char kIostream[] = "iostream";

// The value every writer writes, which keeps the node at its resting "1\n".
constexpr int kValue = 1;
// readChar's limit in the helper rows, as the gesture getter uses it.
constexpr int kTextLimit = 20;

// The floor (the three system calls written out), the floor with the
// library's log line, and the same operation through libbase and iostreams.
const std::vector<Operation>& baselineOperations();
// The three helpers and the ten methods.
const std::vector<Operation>& libraryOperations();
// Whether |variant| is one of the three helpers, which carry the goal.
bool isHelper(const char* variant);
