# The installed suite as a package: CMake users write find_package(ZimQt) and link
# ZimQt::<library>; pkg-config users ask for zimqt-<library> (or zimqt for all of them).
include(CMakePackageConfigHelpers)

get_property(ZI_PACKAGE_LIBRARIES GLOBAL PROPERTY ZI_PACKAGE_LIBRARIES)
set(ZI_PACKAGE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZimQt)

# The Qt modules the installed libraries' link interfaces name.
set(ZI_PACKAGE_QT_COMPONENTS "")
foreach(_lib ${ZI_PACKAGE_LIBRARIES})
    get_target_property(_deps ${_lib} INTERFACE_LINK_LIBRARIES)
    foreach(_dep ${_deps})
        if(_dep MATCHES "^Qt6::(.+)$")
            list(APPEND ZI_PACKAGE_QT_COMPONENTS ${CMAKE_MATCH_1})
        endif()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES ZI_PACKAGE_QT_COMPONENTS)

install(EXPORT ZimQtTargets NAMESPACE ZimQt:: DESTINATION ${ZI_PACKAGE_CMAKE_DIR} COMPONENT devel)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ZimQtConfig.cmake.in
    ${PROJECT_BINARY_DIR}/ZimQtConfig.cmake INSTALL_DESTINATION ${ZI_PACKAGE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZimQtConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZimQtConfig.cmake ${PROJECT_BINARY_DIR}/ZimQtConfigVersion.cmake
        DESTINATION ${ZI_PACKAGE_CMAKE_DIR} COMPONENT devel)

# One .pc file a library. Libs name the library file by its full path: a bare -lzim could find
# the unrelated openZIM library of the same name first.
# The prefix is found from the .pc file's own place, so an install moved elsewhere still works.
set(_pc_dir ${PROJECT_BINARY_DIR}/pkgconfig)
file(RELATIVE_PATH _pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" _pc_to_prefix "${_pc_to_prefix}")
set(_all_modules "")
foreach(_lib ${ZI_PACKAGE_LIBRARIES})
    get_target_property(_deps ${_lib} INTERFACE_LINK_LIBRARIES)
    set(_requires "")
    set(_private_libs "")
    foreach(_dep ${_deps})
        if(_dep MATCHES "^Qt6::(.+)$")
            list(APPEND _requires Qt6${CMAKE_MATCH_1})
        elseif(_dep STREQUAL "Threads::Threads")
            list(APPEND _private_libs -pthread)
        elseif(TARGET ${_dep} AND _dep IN_LIST ZI_PACKAGE_LIBRARIES)
            list(APPEND _requires zimqt-${_dep})
        endif()
    endforeach()
    list(JOIN _requires ", " _requires)
    list(JOIN _private_libs " " _private_libs)
    set(_cflags "-I\${includedir}")
    get_target_property(_includes ${_lib} INTERFACE_INCLUDE_DIRECTORIES)
    if("$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${_lib}>" IN_LIST _includes)
        string(APPEND _cflags " -I\${includedir}/${_lib}")
    endif()
    file(GENERATE OUTPUT ${_pc_dir}/zimqt-${_lib}.pc CONTENT
"prefix=\${pcfiledir}/${_pc_to_prefix}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: zimqt-${_lib}
Description: ZIM Qt tool suite: lib${_lib}
Version: ${PROJECT_VERSION}
Requires: ${_requires}
Cflags: ${_cflags}
Libs: \${libdir}/$<TARGET_LINKER_FILE_NAME:${_lib}>
Libs.private: ${_private_libs}
")
    install(FILES ${_pc_dir}/zimqt-${_lib}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
            COMPONENT devel)
    list(APPEND _all_modules zimqt-${_lib})
endforeach()
list(JOIN _all_modules ", " _all_modules)
file(WRITE ${_pc_dir}/zimqt.pc
"Name: zimqt
Description: ZIM Qt tool suite: every library
Version: ${PROJECT_VERSION}
Requires: ${_all_modules}
")
install(FILES ${_pc_dir}/zimqt.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT devel)

# What an install must hold, for scripts/check-install.sh: the library and plug-in folders and
# every public header with the library it belongs to ("header <library> <path>"), paths relative
# to the prefix.
set(_manifest "libdir ${CMAKE_INSTALL_LIBDIR}\nplugindir ${ZI_DESIGNER_PLUGIN_DIR}\n")
foreach(_lib ${ZI_PACKAGE_LIBRARIES})
    get_target_property(_headers ${_lib} ZI_PUBLIC_HEADERS)
    foreach(_header ${_headers})
        get_filename_component(_file ${_header} NAME)
        string(APPEND _manifest "header ${_lib} ${CMAKE_INSTALL_INCLUDEDIR}/${_lib}/${_file}\n")
    endforeach()
endforeach()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/zi_install_manifest.txt CONTENT "${_manifest}")
