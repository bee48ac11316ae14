# Compares the library's exported dynamic symbols with the reviewed list next
# to this script. Any symbol added or lost fails the check, so a change of the
# binary interface is always an edit of that list. The names are the mangled
# ones that the dynamic linker matches, sorted.
#
# cmake -DNM=... -DLIBRARY=... -DEXPECTED=... -P check_exported_symbols.cmake

execute_process(
    COMMAND ${NM} -D --defined-only -P ${LIBRARY}
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} -D could not list ${LIBRARY}: ${result}")
endif()

string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(actual)
foreach(line IN LISTS lines)
    string(REGEX REPLACE " .*" "" name "${line}")
    list(APPEND actual ${name})
endforeach()
list(SORT actual)

file(STRINGS ${EXPECTED} expected REGEX "^[^#]")
list(SORT expected)

set(added ${actual})
list(REMOVE_ITEM added ${expected})
set(lost ${expected})
list(REMOVE_ITEM lost ${actual})
if(added OR lost)
    if(NOT added)
        set(added "(none)")
    endif()
    if(NOT lost)
        set(lost "(none)")
    endif()
    list(JOIN added "\n    " added)
    list(JOIN lost "\n    " lost)
    message(FATAL_ERROR "the exported symbols of ${LIBRARY} differ from ${EXPECTED}\n"
                        "  exported but not listed:\n    ${added}\n"
                        "  listed but not exported:\n    ${lost}\n"
                        "Export only the library's interface; change the list only with it.")
endif()
list(LENGTH actual count)
message(STATUS "${count} exported symbols, as listed")
