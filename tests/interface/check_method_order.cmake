# Generates the C++ headers from ITouchscreen.hal with the real HIDL compiler
# and checks that the hand-written header declares the feature methods in the
# same order. That order is the vtable of a device's generated library; a
# mismatch would send every call to the wrong method there.
#
# cmake -DHIDL_GEN=... -DSOURCE_DIR=... -DOUT_DIR=... -P check_method_order.cmake

execute_process(
    COMMAND ${HIDL_GEN} -R -o ${OUT_DIR} -L c++-headers
            -r vendor.orvane.hardware.touchscreen:${SOURCE_DIR}/interface
            -r android.hidl:${SOURCE_DIR}/interface/hidl-base
            vendor.orvane.hardware.touchscreen@1.0
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "hidl-gen failed: ${result}")
endif()

set(header vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h)

# The pure virtual methods of a header, in declaration order.
function(feature_methods file out)
    file(READ ${file} text)
    string(REGEX REPLACE "[\r\n ]+" " " text "${text}")
    string(REGEX MATCHALL "Return<[^>]+> [A-Za-z]+\\([^)]*\\) = 0" decls "${text}")
    set(names)
    foreach(decl IN LISTS decls)
        string(REGEX REPLACE "^Return<[^>]+> ([A-Za-z]+)\\(.*" "\\1" name "${decl}")
        list(APPEND names ${name})
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

feature_methods(${OUT_DIR}/${header} generated)
feature_methods(${SOURCE_DIR}/interface/include/${header} handwritten)

list(LENGTH generated count)
if(NOT count EQUAL 10)
    message(FATAL_ERROR "expected 10 methods from hidl-gen, found ${count}: ${generated}")
endif()
if(NOT generated STREQUAL handwritten)
    message(FATAL_ERROR "method order differs\n  hidl-gen:     ${generated}\n"
                        "  hand-written: ${handwritten}")
endif()
message(STATUS "method order matches: ${generated}")
