# Warnings, sanitizers and the helpers every folder uses to declare its targets and tests.

add_compile_options(-Wall -Wextra)

if(ZI_SANITIZE)
    string(REPLACE ";" "," _zi_sanitizers "${ZI_SANITIZE}")
    add_compile_options(-fsanitize=${_zi_sanitizers} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${_zi_sanitizers})
    if(NOT ZI_SANITIZE STREQUAL "thread")
        # Any undefined-behaviour report must fail the test that caused it.
        add_compile_options(-fno-sanitize-recover=all)
    endif()
endif()

set(ZI_SUPPRESSIONS_DIR ${CMAKE_SOURCE_DIR}/scripts/sanitizers)

# zi_add_test(NAME <name> SOURCES ... LIBS ... [LABELS ...] [GUI] [TIMEOUT s])
# Builds a test program and registers it with CTest. GUI tests run on the offscreen platform.
function(zi_add_test)
    cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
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

# zi_add_platform_library(<name> LIBS ...)
# A shared library laid out as src/*.cpp and include/<name>/*.h (included as <name/...>),
# installed with its headers; its tests/ folder comes with the tests.
function(zi_add_platform_library name)
    cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
    file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/src/*.h)
    file(GLOB _headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/include/${name}/*.h)
    add_library(${name} SHARED ${_sources} ${_headers})
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
                                              $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_link_libraries(${name} PUBLIC ${L_LIBS})
    set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1)
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(FILES ${_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${name})
    if(ZI_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
        add_subdirectory(tests)
    endif()
endfunction()
