// Makes one warm-up call and then N calls of one operation, for
// scripts/count-syscalls.sh to trace. A run with N = 0 costs the same start-up
// and warm-up, so the difference between two runs is N operations exactly.
//
// usage: touchscreen_syscall_driver <family>/<variant> <calls> <noop|stderr>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchLog.h"
#include "BenchNode.h"
#include "Operations.h"

namespace {

const Operation* find(const std::string& name) {
    for (const std::vector<Operation>* table : {&baselineOperations(), &libraryOperations()}) {
        for (const Operation& op : *table) {
            if (name == std::string(op.family) + "/" + op.variant) return &op;
        }
    }
    return nullptr;
}

void listOperations() {
    for (const std::vector<Operation>* table : {&baselineOperations(), &libraryOperations()}) {
        for (const Operation& op : *table) printf("%s/%s\n", op.family, op.variant);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "--list") == 0) {
        listOperations();
        return 0;
    }
    if (argc != 4) {
        fprintf(stderr, "usage: %s <family>/<variant> <calls> <noop|stderr> | --list\n", argv[0]);
        return 2;
    }
    const Operation* op = find(argv[1]);
    char* end = nullptr;
    long calls = strtol(argv[2], &end, 10);
    bool noop = strcmp(argv[3], "noop") == 0;
    if (op == nullptr || *end != '\0' || calls < 0 || (!noop && strcmp(argv[3], "stderr") != 0)) {
        fprintf(stderr, "%s: bad arguments; --list shows the operations\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!benchnode::create(1, &error)) {
        fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    benchlog::use(noop ? benchlog::Logger::kNoop : benchlog::Logger::kStderr);
    if (!noop && !benchlog::discardStderr()) return 1;
    const char* node = benchnode::path(benchnode::Kind::kTmpfs, false, 0);
    op->call(node);
    for (long i = 0; i < calls; ++i) op->call(node);
    benchnode::remove();
    return 0;
}
