# Debian packages: `cpack -G DEB` in a build folder writes
#   zimqt_<version>_<arch>.deb      the libraries, programs, Designer plug-ins and velmont's data;
#   zimqt-dev_<version>_<arch>.deb  the headers, the CMake package, the pkg-config files and the
#                                   libraries' development links.
# The packages are meant for a build configured with -DCMAKE_INSTALL_PREFIX=/usr, so that the
# plug-ins land in Qt's plug-in folder, and -DZI_BUILD_TESTS=OFF, so that the libraries export
# only their public API; scripts/check-packages.sh makes and checks them.
set(ZI_PACKAGE_MAINTAINER "ZIM Qt tool suite maintainers <maintainers@zimqt.invalid>"
    CACHE STRING "The Maintainer field of the Debian packages")

set(CPACK_PACKAGE_NAME zimqt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZI_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The build keeps its debug information; the packages do not.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(_zi_deb_version ${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME zimqt)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
"ZIM Qt tool suite: libraries, programs and Designer plug-ins
The dump viewer zidumper, the TCP test server ethserver, the scene viewer
velmont, the connection editor and SQL widget libraries with the libraries
under them, and the Qt Designer plug-ins of the touch-screen and SQL widgets.")
# The Debian packages the libraries and programs link, found by dpkg-shlibdeps; the suite's own
# libraries are announced in the package's shlibs file.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")

set(CPACK_DEBIAN_DEVEL_PACKAGE_NAME zimqt-dev)
set(CPACK_DEBIAN_DEVEL_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVEL_DESCRIPTION "ZIM Qt tool suite: development files
Headers, the CMake package ZimQt and the pkg-config files zimqt-<library>
of the suite's libraries.")
# openZIM's development package installs a libzim.so of its own.
set(CPACK_DEBIAN_DEVEL_PACKAGE_CONFLICTS "libzim-dev")

# The development package needs what its CMake package and pkg-config files look for: the Debian
# packages holding Qt's CMake and pkg-config files of every Qt module the libraries link.
function(zi_debian_package_of file out)
    set(${out} "" PARENT_SCOPE)
    if(NOT ZI_DPKG_QUERY OR NOT EXISTS "${file}")
        return()
    endif()
    get_filename_component(file "${file}" REALPATH)
    execute_process(COMMAND ${ZI_DPKG_QUERY} -S "${file}" OUTPUT_VARIABLE _owner
                    ERROR_QUIET RESULT_VARIABLE _status)
    if(_status EQUAL 0 AND _owner MATCHES "^([^:, ]+)")
        set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
    endif()
endfunction()

find_program(ZI_DPKG_QUERY dpkg-query)
find_package(PkgConfig QUIET)
set(_zi_dev_depends "${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (= ${_zi_deb_version})")
set(_zi_dev_files "")
if(ZI_PACKAGE_QT_COMPONENTS)
    list(APPEND _zi_dev_files ${Qt6_DIR}/Qt6Config.cmake)
endif()
foreach(_component ${ZI_PACKAGE_QT_COMPONENTS})
    list(APPEND _zi_dev_files ${Qt6${_component}_DIR}/Qt6${_component}Config.cmake)
    if(PKG_CONFIG_EXECUTABLE)
        execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --path Qt6${_component}
                        OUTPUT_VARIABLE _pc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        list(APPEND _zi_dev_files ${_pc})
    endif()
endforeach()
foreach(_file ${_zi_dev_files})
    zi_debian_package_of(${_file} _package)
    if(_package)
        list(APPEND _zi_dev_depends ${_package})
    elseif(ZI_DPKG_QUERY)
        message(WARNING "No Debian package holds ${_file}: zimqt-dev will not depend on it")
    endif()
endforeach()
list(REMOVE_DUPLICATES _zi_dev_depends)
list(JOIN _zi_dev_depends ", " CPACK_DEBIAN_DEVEL_PACKAGE_DEPENDS)

include(CPack)
