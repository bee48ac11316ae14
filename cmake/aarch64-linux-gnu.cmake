# Cross build for 64-bit Arm with Debian's aarch64 toolchain (g++-aarch64-linux-gnu)
# against the multiarch :arm64 packages of liblog, libutils and GoogleTest, with
# the tests run under qemu-aarch64.
#
#   cmake -S . -B build-arm64 -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# scripts/cross-arm64.sh installs the packages and does all of this.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The cross compiler's own search dirs do not name the multiarch folder, so
# CMake cannot infer it; find_package and find_library need it to pick the
# arm64 libraries under /usr/lib/aarch64-linux-gnu rather than none at all.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Libraries the build folder supplies because their package cannot be
# installed for arm64 beside the host's: libbacktrace needs 7z.so from
# p7zip-full, which is Multi-Arch: foreign. The script unpacks it here.
if(NOT TOUCHSCREEN_ARM64_SYSROOT)
    set(TOUCHSCREEN_ARM64_SYSROOT "${CMAKE_BINARY_DIR}/sysroot")
endif()
set(TOUCHSCREEN_ARM64_SYSROOT "${TOUCHSCREEN_ARM64_SYSROOT}" CACHE PATH
    "Folder with arm64 libraries that cannot be installed beside the host's")
set(_arm64_extra_lib_dir "${TOUCHSCREEN_ARM64_SYSROOT}/usr/lib/p7zip")

# The linker resolves the libraries' own dependencies (libutils -> libbacktrace
# -> 7z.so); libbacktrace's RUNPATH names /usr/lib/p7zip, which holds the
# host's 7z.so, so point the linker at the arm64 one.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-rpath-link,${_arm64_extra_lib_dir}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,-rpath-link,${_arm64_extra_lib_dir}")

# libc6:arm64 (a dependency of the :arm64 packages) puts the arm64 dynamic
# loader and libc under /, and the loader finds the multiarch libraries through
# /etc/ld.so.conf.d/aarch64-linux-gnu.conf, so / is the sysroot for qemu. Only
# 7z.so lives elsewhere; LD_LIBRARY_PATH is set for the emulated program (-E)
# rather than for CTest and the host tools.
#
# The emulator is one wrapper script, not a command list, because a test that
# starts another arm64 program of this build cannot exec it directly: without
# binfmt_misc the kernel refuses a foreign binary (ENOEXEC), so such a test
# must run the child through the same emulator, and a single path is easy to
# hand to it (e.g. as a compile definition from CMAKE_CROSSCOMPILING_EMULATOR).
find_program(TOUCHSCREEN_QEMU_AARCH64 qemu-aarch64)
if(TOUCHSCREEN_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/run-arm64")
    if(NOT CMAKE_IN_TRY_COMPILE)
        file(WRITE "${CMAKE_CROSSCOMPILING_EMULATOR}"
            "#!/bin/sh\n"
            "# Runs an arm64 program of this build under qemu.\n"
            "exec '${TOUCHSCREEN_QEMU_AARCH64}' -L / "
            "-E 'LD_LIBRARY_PATH=${_arm64_extra_lib_dir}' \"$@\"\n")
        file(CHMOD "${CMAKE_CROSSCOMPILING_EMULATOR}"
            PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
    endif()
endif()

# Programs (hidl-gen, the host's tools) come from the host; headers and
# libraries are found by the normal search, which the multiarch folder above
# keeps on the arm64 side.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config would otherwise answer with the host's .pc files and flags.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
