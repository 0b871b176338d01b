# Installed programs and libraries find the suite's libraries relative to themselves, so an
# install into any prefix runs without ldconfig or LD_LIBRARY_PATH. Programs (bin/) and libraries
# (lib/) both search $ORIGIN/../lib and nothing else; the Designer plug-ins, deeper down, set their
# own (ZI_PLUGIN_INSTALL_RPATH).
file(RELATIVE_PATH _zi_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set(ZI_DESIGNER_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/qt6/plugins/designer
    CACHE STRING "Where the Qt Designer plug-ins are installed, relative to the prefix")
file(RELATIVE_PATH _zi_plugin_to_lib ${CMAKE_INSTALL_PREFIX}/${ZI_DESIGNER_PLUGIN_DIR}
     ${CMAKE_INSTALL_FULL_LIBDIR})
string(REGEX REPLACE "/$" "" _zi_bin_to_lib "${_zi_bin_to_lib}")
string(REGEX REPLACE "/$" "" _zi_plugin_to_lib "${_zi_plugin_to_lib}")
set(CMAKE_INSTALL_RPATH "$ORIGIN/${_zi_bin_to_lib}")
set(ZI_PLUGIN_INSTALL_RPATH "$ORIGIN/${_zi_plugin_to_lib}")
