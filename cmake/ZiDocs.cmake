# The docs target: doxygen's HTML reference of every installed public header, in
# <build>/docs/html. ZI_DOCS_WERROR makes any doxygen warning fail it (as CI builds it).
option(ZI_DOCS_WERROR "Fail the docs target on any doxygen warning" OFF)
set(ZI_DOCS_LIBRARIES "" CACHE STRING
    "The libraries whose headers the docs target covers (empty: every installed library)")

find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
    add_custom_target(docs COMMAND ${CMAKE_COMMAND} -E echo "docs: doxygen is not installed"
                      COMMAND ${CMAKE_COMMAND} -E false VERBATIM)
    return()
endif()

get_property(_docs_libraries GLOBAL PROPERTY ZI_PACKAGE_LIBRARIES)
if(ZI_DOCS_LIBRARIES)
    foreach(_lib ${ZI_DOCS_LIBRARIES})
        if(NOT _lib IN_LIST _docs_libraries)
            message(FATAL_ERROR "ZI_DOCS_LIBRARIES: ${_lib} is not an installed library")
        endif()
    endforeach()
    set(_docs_libraries ${ZI_DOCS_LIBRARIES})
endif()

set(_docs_dir ${PROJECT_BINARY_DIR}/docs)
set(_input "")
set(_strip_paths ${ZI_FORWARD_INCLUDE_DIR})
set(_library_list "")
set(_export_macros "")
foreach(_lib ${_docs_libraries})
    get_target_property(_headers ${_lib} ZI_PUBLIC_HEADERS)
    foreach(_header ${_headers})
        string(APPEND _input " \\\n    \"${_header}\"")
        # Shown as the reader includes it: <lib/header.h> below a platform library's include/.
        get_filename_component(_dir ${_header} DIRECTORY)
        get_filename_component(_parent ${_dir} DIRECTORY)
        get_filename_component(_dir_name ${_dir} NAME)
        if(_dir_name STREQUAL _lib)
            list(APPEND _strip_paths ${_parent})
        else()
            list(APPEND _strip_paths ${_dir})
        endif()
    endforeach()
    string(APPEND _library_list
           "- `lib${_lib}`: `<${_lib}/...>`, `ZimQt::${_lib}`, `zimqt-${_lib}`\n")
    string(TOUPPER ${_lib} _upper)
    foreach(_suffix EXPORT TEST_EXPORT NO_EXPORT DEPRECATED DEPRECATED_EXPORT DEPRECATED_NO_EXPORT)
        string(APPEND _export_macros " \\\n                         ${_upper}_${_suffix}=")
    endforeach()
endforeach()
list(REMOVE_DUPLICATES _strip_paths)
list(JOIN _strip_paths "\" \"" _strip_paths)

set(ZI_DOCS_OUTPUT_DIR ${_docs_dir})
set(ZI_DOCS_MAINPAGE ${_docs_dir}/mainpage.md)
set(ZI_DOCS_INPUT "\"${ZI_DOCS_MAINPAGE}\"${_input}")
set(ZI_DOCS_STRIP_PATHS "\"${_strip_paths}\"")
set(ZI_DOCS_WARNINGS ${_docs_dir}/warnings.txt)
set(ZI_DOCS_LIBRARY_LIST "${_library_list}")
string(STRIP "${_export_macros}" ZI_DOCS_EXPORT_MACROS)
string(REGEX REPLACE "^\\\\\n *" "" ZI_DOCS_EXPORT_MACROS "${ZI_DOCS_EXPORT_MACROS}")
configure_file(${PROJECT_SOURCE_DIR}/docs/mainpage.md.in ${ZI_DOCS_MAINPAGE} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${_docs_dir}/Doxyfile @ONLY)

add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -DDOXYGEN=${DOXYGEN_EXECUTABLE} -DDOXYFILE=${_docs_dir}/Doxyfile
            -DWARNINGS=${ZI_DOCS_WARNINGS} -DWERROR=${ZI_DOCS_WERROR}
            -P ${PROJECT_SOURCE_DIR}/cmake/ZiRunDoxygen.cmake
    COMMENT "Writing the reference documentation into ${_docs_dir}/html"
    VERBATIM)
