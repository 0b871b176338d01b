# Installed programs and libraries find the suite's libraries relative to themselves, so an
# install into any prefix runs without ldconfig or LD_LIBRARY_PATH. Programs search the library
# folder as seen from bin/, libraries their own folder ($ORIGIN: ../lib from lib/<multiarch>/, the
# library folder of a /usr install, would miss it), and nothing else; the Designer plug-ins,
# deeper down, set their own (ZI_PLUGIN_INSTALL_RPATH).
file(RELATIVE_PATH _zi_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set(ZI_DESIGNER_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/qt6/plugins/designer
    CACHE STRING "Where the Qt Designer plug-ins are installed, relative to the prefix")
file(RELATIVE_PATH _zi_plugin_to_lib ${CMAKE_INSTALL_PREFIX}/${ZI_DESIGNER_PLUGIN_DIR}
     ${CMAKE_INSTALL_FULL_LIBDIR})
string(REGEX REPLACE "/$" "" _zi_bin_to_lib "${_zi_bin_to_lib}")
string(REGEX REPLACE "/$" "" _zi_plugin_to_lib "${_zi_plugin_to_lib}")
set(CMAKE_INSTALL_RPATH "$ORIGIN/${_zi_bin_to_lib}")
set(ZI_LIBRARY_INSTALL_RPATH "$ORIGIN")
set(ZI_PLUGIN_INSTALL_RPATH "$ORIGIN/${_zi_plugin_to_lib}")
