# Warnings, sanitizers and the helpers every folder uses to declare its targets and tests.

add_compile_options(-Wall -Wextra)
if(ZI_WERROR)
    add_compile_options(-Werror)
endif()

if(ZI_SANITIZE)
    string(REPLACE ";" "," _zi_sanitizers "${ZI_SANITIZE}")
    add_compile_options(-fsanitize=${_zi_sanitizers} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${_zi_sanitizers})
    if(NOT ZI_SANITIZE STREQUAL "thread")
        # Any undefined-behaviour report must fail the test that caused it.
        add_compile_options(-fno-sanitize-recover=all)
    endif()
    if("undefined" IN_LIST ZI_SANITIZE)
        # GCC leaves this check out of 'undefined'; a double cast to an integer it cannot hold
        # is undefined all the same.
        add_compile_options(-fsanitize=float-cast-overflow)
        add_link_options(-fsanitize=float-cast-overflow)
    endif()
endif()

if(ZI_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR ZI_SANITIZE)
        message(FATAL_ERROR "ZI_FUZZ needs Clang (CMAKE_CXX_COMPILER=clang++) and no ZI_SANITIZE")
    endif()
    # Every library is instrumented for coverage; only the fuzz targets link libFuzzer itself.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
endif()

set(ZI_SUPPRESSIONS_DIR ${PROJECT_SOURCE_DIR}/scripts/sanitizers)

# zi_add_test(NAME <name> SOURCES ... LIBS ... [LABELS ...] [GUI] [GL] [TIMEOUT s])
# Builds a test program and registers it with CTest. GUI tests run on the offscreen platform;
# GL tests on their own Xvfb server with Mesa's software renderer, so OpenGL works everywhere.
function(zi_add_test)
    cmake_parse_arguments(T "GUI;GL" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
    if(T_GL)
        add_test(NAME ${T_NAME} COMMAND xvfb-run -a -s "-screen 0 1280x1024x24"
                                        $<TARGET_FILE:${T_NAME}>)
        list(APPEND T_ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1" "QT_QPA_PLATFORM=xcb")
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    endif()
    set(_env
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1"
        "LSAN_OPTIONS=suppressions=${ZI_SUPPRESSIONS_DIR}/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${ZI_SUPPRESSIONS_DIR}/ubsan.supp"
        "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${ZI_SUPPRESSIONS_DIR}/tsan.supp"
        ${T_ENVIRONMENT})
    if(T_GUI)
        list(APPEND _env "QT_QPA_PLATFORM=offscreen")
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${_env}" TIMEOUT ${T_TIMEOUT}
                                              LABELS "${T_LABELS}")
endfunction()

include(GenerateExportHeader)

# Every library's public headers are reachable as <name/header.h>, in the build tree as in an
# install; Qt libraries also as plain "header.h", the form uic writes for Designer's include files.
set(ZI_FORWARD_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)

# zi_library_common(<name> HEADERS ... [EXPORT_MACRO <macro>] [EXPORT_HEADER <file>] [FLAT])
# What every shared library of the suite shares: a generated export header (the symbols of a
# library are hidden unless its export macro marks them), the SONAME from the project version,
# the namespaced alias ZimQt::<name>, installation into the package's export set, and headers
# installed under include/<name>/. FLAT libraries keep their headers beside their sources; their
# headers get forwarding copies under <build>/include/<name>/ so that <name/header.h> works there.
function(zi_library_common name)
    cmake_parse_arguments(L "FLAT;NO_PLAIN_INCLUDE" "EXPORT_MACRO;EXPORT_HEADER" "HEADERS" ${ARGN})
    string(TOUPPER ${name} _upper)
    if(NOT L_EXPORT_MACRO)
        set(L_EXPORT_MACRO ${_upper}_EXPORT)
    endif()
    if(NOT L_EXPORT_HEADER)
        set(L_EXPORT_HEADER ${name}_export.h)
    endif()
    set(_gen_dir ${ZI_FORWARD_INCLUDE_DIR}/${name})
    # Absolute paths: a forwarding copy that named its header relatively would include itself.
    list(TRANSFORM L_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
    # <NAME>_TEST_EXPORT marks internal classes that the library's own tests use: exported only
    # by builds made with ZI_TEST_EXPORTS (the default when tests are built), hidden in releases.
    if(ZI_TEST_EXPORTS)
        set(_test_export "#define ${_upper}_TEST_EXPORT ${L_EXPORT_MACRO}")
    else()
        set(_test_export "#define ${_upper}_TEST_EXPORT")
    endif()
    generate_export_header(${name} BASE_NAME ${_upper} EXPORT_MACRO_NAME ${L_EXPORT_MACRO}
                           EXPORT_FILE_NAME ${_gen_dir}/${L_EXPORT_HEADER}
                           CUSTOM_CONTENT_FROM_VARIABLE _test_export)
    set_target_properties(${name} PROPERTIES
        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON EXPORT_NAME ${name}
        INSTALL_RPATH "${ZI_LIBRARY_INSTALL_RPATH}")
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${ZI_FORWARD_INCLUDE_DIR}>
                                              $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    if(NOT L_NO_PLAIN_INCLUDE)
        target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${_gen_dir}>
            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${name}>)
    endif()
    # Forwarding headers of headers that are no longer public (or moved) would shadow the real
    # ones in an old build tree: only the current list and the export header stay.
    set(_current ${L_EXPORT_HEADER})
    if(L_FLAT)
        foreach(_header ${L_HEADERS})
            get_filename_component(_name ${_header} NAME)
            list(APPEND _current ${_name})
        endforeach()
    endif()
    file(GLOB _forwarded RELATIVE ${_gen_dir} ${_gen_dir}/*.h)
    foreach(_file ${_forwarded})
        if(NOT _file IN_LIST _current)
            file(REMOVE ${_gen_dir}/${_file})
        endif()
    endforeach()
    if(L_FLAT)
        foreach(_header ${L_HEADERS})
            get_filename_component(_file ${_header} NAME)
            set(_forward "#include \"${_header}\"\n")
            if(EXISTS ${_gen_dir}/${_file})
                file(READ ${_gen_dir}/${_file} _old)
            else()
                set(_old "")
            endif()
            if(NOT _old STREQUAL _forward)
                file(WRITE ${_gen_dir}/${_file} "${_forward}")
            endif()
        endforeach()
    endif()
    add_library(ZimQt::${name} ALIAS ${name})
    # The shared object goes with the programs, its development symlink with the headers.
    install(TARGETS ${name} EXPORT ZimQtTargets
            RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT devel
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT devel)
    set(_public_headers ${L_HEADERS} ${_gen_dir}/${L_EXPORT_HEADER})
    install(FILES ${_public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${name}
            COMPONENT devel)
    # What is installed is what is documented and checked (cmake/ZiDocs.cmake, the install
    # manifest of cmake/ZiPackage.cmake).
    set_property(TARGET ${name} PROPERTY ZI_PUBLIC_HEADERS ${_public_headers})
    set_property(GLOBAL APPEND PROPERTY ZI_PACKAGE_LIBRARIES ${name})
endfunction()

# zi_add_platform_library(<name> SOURCES ... HEADERS ... LIBS ... [NO_PLAIN_INCLUDE])
# A shared library laid out as src/ (its sources and private headers) and include/<name>/ (its
# public headers, included as <name/...>), with the export macro <NAME>_EXPORT from
# <name/name_export.h>. Only HEADERS are installed; its tests/ folder comes with the tests.
function(zi_add_platform_library name)
    cmake_parse_arguments(L "NO_PLAIN_INCLUDE" "" "SOURCES;HEADERS;LIBS" ${ARGN})
    list(TRANSFORM L_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(TRANSFORM L_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/include/${name}/)
    add_library(${name} SHARED ${L_SOURCES} ${L_HEADERS})
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>)
    if(NOT L_NO_PLAIN_INCLUDE)
        target_include_directories(${name} PUBLIC
            $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include/${name}>)
    endif()
    target_link_libraries(${name} PUBLIC ${L_LIBS})
    if(L_NO_PLAIN_INCLUDE)
        zi_library_common(${name} HEADERS ${L_HEADERS} NO_PLAIN_INCLUDE)
    else()
        zi_library_common(${name} HEADERS ${L_HEADERS})
    endif()
    if(ZI_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
        add_subdirectory(tests)
    endif()
endfunction()
