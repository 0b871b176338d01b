# Installed programs, libraries and plug-ins find the suite's libraries relative to themselves,
# so an install into any prefix runs without ldconfig or LD_LIBRARY_PATH.
file(RELATIVE_PATH _zi_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set(ZI_DESIGNER_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/qt6/plugins/designer
    CACHE STRING "Where the Qt Designer plug-ins are installed, relative to the prefix")
file(RELATIVE_PATH _zi_plugin_to_lib ${CMAKE_INSTALL_PREFIX}/${ZI_DESIGNER_PLUGIN_DIR}
     ${CMAKE_INSTALL_FULL_LIBDIR})
set(CMAKE_INSTALL_RPATH "$ORIGIN/${_zi_bin_to_lib}" "$ORIGIN" "$ORIGIN/${_zi_plugin_to_lib}")
list(REMOVE_DUPLICATES CMAKE_INSTALL_RPATH)
