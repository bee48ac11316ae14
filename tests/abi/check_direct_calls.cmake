# Fails when the library calls one of its own exported functions through the
# PLT, where a host could interpose it: such a call must bind inside the
# library. Exported data (the path variables, sInstance) is meant to stay
# shared with the host and is not looked at.
#
# cmake -DREADELF=... -DLIBRARY=... -DEXPECTED=... -P check_direct_calls.cmake
cmake_policy(SET CMP0057 NEW)

execute_process(
    COMMAND ${READELF} -rW ${LIBRARY}
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${READELF} -r could not list ${LIBRARY}: ${result}")
endif()
file(STRINGS ${EXPECTED} exported REGEX "^[^#]")

string(REPLACE "\n" ";" lines "${listing}")
set(through_plt)
foreach(line IN LISTS lines)
    if(line MATCHES "_JUMP_SLOT +[0-9a-f]+ +([^ @]+)")
        if(CMAKE_MATCH_1 IN_LIST exported)
            list(APPEND through_plt ${CMAKE_MATCH_1})
        endif()
    endif()
endforeach()
if(through_plt)
    list(JOIN through_plt "\n    " through_plt)
    message(FATAL_ERROR "${LIBRARY} calls its own exported functions through the PLT:\n"
                        "    ${through_plt}\nLink it with -Bsymbolic-functions.")
endif()
message(STATUS "no call of the library's own functions goes through the PLT")
