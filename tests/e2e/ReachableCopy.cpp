/*
 * Copies a program, a library and the libraries they load from outside the system's folders into
 * one new folder, then builds the commands that start the copy through the dynamic loader. The
 * constructor does all the work and reports no failure to its caller: the first problem is kept as
 * text in error_, and both commands stay empty unless every step succeeded. What the loader lists
 * for each original file decides what else is copied. The destructor removes the folder.
 */
#include "ReachableCopy.h"

#include <elf.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ChildProcess.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// The dynamic loader that |program| names; empty when it names none.
std::string interpreterOf(const std::string& program) {
    std::ifstream in(program, std::ios::binary);
    Elf64_Ehdr header = {};
    // Only a 64-bit ELF file gets past this check; a script, a 32-bit program or a file shorter
    // than the header gives the empty string.
    if (!in.read(reinterpret_cast<char*>(&header), sizeof(header)) ||
        memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
        return "";
    }
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment = {};
        // Entries are stepped by the size the header states: with e_phoff 64 and e_phentsize 56,
        // entry 2 starts at byte 176.
        in.seekg(static_cast<std::streamoff>(header.e_phoff + i * header.e_phentsize));
        if (!in.read(reinterpret_cast<char*>(&segment), sizeof(segment))) return "";
        if (segment.p_type != PT_INTERP) continue;
        std::string path(segment.p_filesz, '\0');
        in.seekg(static_cast<std::streamoff>(segment.p_offset));
        if (!in.read(path.data(), static_cast<std::streamsize>(path.size()))) return "";
        return path.c_str();  // up to its terminating NUL
    }
    return "";
}

// Where the system keeps its libraries, open to every user.
bool isSystemLibrary(const std::string& path) {
    for (const char* dir : {"/lib/", "/lib32/", "/lib64/", "/usr/"}) {
        if (path.rfind(dir, 0) == 0) return true;
    }
    return false;
}

// The files in the loader's --list: "\tname => /path (0x...)".
std::vector<std::string> listedFiles(const std::string& listing) {
    std::vector<std::string> files;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        size_t arrow = line.find(" => /");
        if (arrow == std::string::npos) continue;
        // Adding 4 skips " => " and lands on the slash, so "\tliba.so => /opt/liba.so (0x7f00)"
        // gives "/opt/liba.so".
        size_t start = arrow + 4;
        files.push_back(line.substr(start, line.find(" (", start) - start));
    }
    return files;
}

}  // namespace

ReachableCopy::ReachableCopy(const std::string& program, const std::string& library) {
    make(program, library);
}

ReachableCopy::~ReachableCopy() {
    removeTree(dir_);
}

void ReachableCopy::make(const std::string& program, const std::string& library) {
    struct stat tmp = {};
    // Without search permission on /tmp for others, a folder in it is out of their reach whatever
    // its own mode.
    if (stat("/tmp", &tmp) == 0 && (tmp.st_mode & S_IXOTH) != 0) {
        dir_ = makeTempDir("touchscreen-copy");
    }
    if (dir_.empty()) {
        noPlace_ = true;
        error_ = "no folder under /tmp that every user may enter";
        return;
    }
    chmod(dir_.c_str(), 0755);
    const std::string loader = interpreterOf(program);
    if (loader.empty()) {
        error_ = program + " names no dynamic loader";
        return;
    }
    // In a cross build the emulator, a script of the build, runs the loader.
    std::vector<std::string> run = commandFor(loader);
    // With a single element, run[0] is the loader itself, which is run where it lies.
    if (run.size() > 1) run[0] = copy(run[0]);
    copyBuildLibraries(run, program);
    copyBuildLibraries(run, library);
    const std::string copiedProgram = copy(program);
    const std::string copiedLibrary = copy(library);
    // The steps above only record their failures, so this one check covers them all.
    if (!error_.empty()) return;
    programCommand_ = run;
    programCommand_.insert(programCommand_.end(), {"--library-path", dir_, copiedProgram});
    command_ = programCommand_;
    command_.insert(command_.end(), {"--library", copiedLibrary});
}

// Files land side by side under their bare names, so a library that both files load is copied
// twice to one path, which overwrite_existing allows. The target path is returned even when the
// copy failed.
std::string ReachableCopy::copy(const std::string& file) {
    const std::string to = dir_ + "/" + fs::path(file).filename().string();
    std::error_code error;
    fs::copy_file(file, to, fs::copy_options::overwrite_existing, error);
    if (!error) fs::permissions(to, static_cast<fs::perms>(0755), error);
    if (error && error_.empty()) error_ = "cannot copy " + file + ": " + error.message();
    return to;
}

// What the loader would load for |file| from outside the system's folders:
// the build's own libraries, and in a cross build those it unpacked itself.
void ReachableCopy::copyBuildLibraries(const std::vector<std::string>& loader,
                                       const std::string& file) {
    std::vector<std::string> argv = loader;
    argv.insert(argv.end(), {"--list", file});
    RunResult listing = runProgram(argv);
    if (listing.exitCode != 0) {
        if (error_.empty())
            error_ = "the loader cannot list what " + file + " loads: " + listing.err;
        return;
    }
    for (const std::string& path : listedFiles(listing.out)) {
        if (!isSystemLibrary(path)) copy(path);
    }
}
