# cmake -DSOURCE=<default file> -DDESTINATION=<comm.set> -P place_default_comm_set.cmake
# Copies the default settings into place only when there are none yet, so that the settings an
# operator saved survive every rebuild.
if(NOT EXISTS "${DESTINATION}" AND NOT IS_SYMLINK "${DESTINATION}")
  get_filename_component(directory "${DESTINATION}" DIRECTORY)
  file(MAKE_DIRECTORY "${directory}")
  file(COPY_FILE "${SOURCE}" "${DESTINATION}")
endif()
