# Finds Debian's packaged Android platform libraries (android-liblog-dev,
# android-libutils-dev), which ship no pkg-config files. Their headers live
# under <include>/android, their libraries under <lib>/<multiarch>/android.
# Defines Android::log and Android::utils.

find_path(AndroidPlatform_INCLUDE_DIR
    NAMES utils/RefBase.h log/log.h
    PATH_SUFFIXES android)

set(_android_lib_dirs
    /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android
    ${CMAKE_SYSROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android)
find_library(AndroidPlatform_LOG_LIBRARY NAMES log PATHS ${_android_lib_dirs} NO_DEFAULT_PATH)
find_library(AndroidPlatform_UTILS_LIBRARY NAMES utils PATHS ${_android_lib_dirs} NO_DEFAULT_PATH)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(AndroidPlatform
    REQUIRED_VARS AndroidPlatform_INCLUDE_DIR AndroidPlatform_LOG_LIBRARY
                  AndroidPlatform_UTILS_LIBRARY)

if(AndroidPlatform_FOUND)
    get_filename_component(AndroidPlatform_LIBRARY_DIR "${AndroidPlatform_LOG_LIBRARY}" DIRECTORY)
    foreach(_name log utils)
        string(TOUPPER ${_name} _upper)
        if(NOT TARGET Android::${_name})
            add_library(Android::${_name} SHARED IMPORTED)
            set_target_properties(Android::${_name} PROPERTIES
                IMPORTED_LOCATION "${AndroidPlatform_${_upper}_LIBRARY}"
                INTERFACE_INCLUDE_DIRECTORIES "${AndroidPlatform_INCLUDE_DIR}")
        endif()
    endforeach()
    # libutils pulls in libcutils, libbase and libbacktrace from the same folder.
    set_property(TARGET Android::utils APPEND PROPERTY
        INTERFACE_LINK_OPTIONS "LINKER:-rpath-link,${AndroidPlatform_LIBRARY_DIR}")
endif()

mark_as_advanced(AndroidPlatform_INCLUDE_DIR AndroidPlatform_LOG_LIBRARY
                 AndroidPlatform_UTILS_LIBRARY)
