# Guards check_exported_symbols.cmake itself: against a list that lacks one
# exported symbol (what an added export looks like) and against one that names
# a symbol the library lacks (a lost export), it must fail and name the symbol
# under the right heading. A check that compared one way only would pass.
#
# cmake -DNM=... -DLIBRARY=... -DEXPECTED=... -DOUT_DIR=... -P check_list_catches_changes.cmake

set(CHECK ${CMAKE_CURRENT_LIST_DIR}/check_exported_symbols.cmake)
file(STRINGS ${EXPECTED} listed REGEX "^[^#]")
list(POP_FRONT listed dropped)
set(invented "_ZN6vendor6orvane8hardware11touchscreen4V1_014implementation9notExportedEv")
file(MAKE_DIRECTORY ${OUT_DIR})

# expect_failure(NAME LIST HEADING SYMBOL)
function(expect_failure name list heading symbol)
    set(file ${OUT_DIR}/${name}.txt)
    list(JOIN list "\n" text)
    file(WRITE ${file} "${text}\n")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DNM=${NM} -DLIBRARY=${LIBRARY} -DEXPECTED=${file} -P ${CHECK}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(result EQUAL 0)
        message(FATAL_ERROR "the check passed a list with ${name}; expected it to fail")
    endif()
    if(NOT output MATCHES "${heading}:\n +${symbol}\n")
        message(FATAL_ERROR "the check failed a list with ${name} without naming ${symbol} "
                            "under \"${heading}\"; it said:\n${output}")
    endif()
endfunction()

expect_failure(one-export-unlisted "${listed}" "exported but not listed" ${dropped})
set(padded ${listed} ${dropped} ${invented})
expect_failure(one-listed-unexported "${padded}" "listed but not exported" ${invented})
message(STATUS "an added and a lost export both fail the check")
