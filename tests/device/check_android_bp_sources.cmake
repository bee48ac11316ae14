# Fails unless module MODULE of Android.bp file BP lists exactly the sources
# that the host build compiles for it (SOURCES, a ;-list relative to BP's
# folder), so that a file added on one side cannot be missed on the other.
#   cmake -DBP=... -DMODULE=... -DSOURCES=... -P check_android_bp_sources.cmake
file(READ "${BP}" text)
string(FIND "${text}" "name: \"${MODULE}\"" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${BP}: no module named \"${MODULE}\"")
endif()
string(SUBSTRING "${text}" ${at} -1 text)
if(NOT text MATCHES "srcs: \\[([^]]*)\\]")
    message(FATAL_ERROR "${BP}: module \"${MODULE}\" has no srcs list")
endif()
string(REGEX MATCHALL "\"[^\"]+\"" listed "${CMAKE_MATCH_1}")
string(REPLACE "\"" "" listed "${listed}")
list(SORT listed)
set(expected ${SOURCES})
list(SORT expected)
if(NOT listed STREQUAL expected)
    set(missing ${expected})
    list(REMOVE_ITEM missing ${listed})
    set(extra ${listed})
    list(REMOVE_ITEM extra ${expected})
    message(FATAL_ERROR "${BP}: module \"${MODULE}\" srcs differ from the host build's; "
                        "missing: [${missing}], not built on the host: [${extra}]")
endif()
