# The Debian package: cmake --build <dir> --target package, or tools/package.sh.
# Dependencies come from the binaries (dpkg-shlibdeps) plus the font the window's Chinese text
# needs, which no binary links.

set(KT7604_MAINTAINER "KT7604 maintainers <kt7604@corvanta.cn>" CACHE STRING
  "The Debian package's Maintainer field")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kt7604)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KT7604_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool for the KT7604 environmental sensor")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "KT7604 is a combined environmental sensor (illuminance, CO2, temperature,
humidity, air pressure) that answers as a Modbus RTU station on a serial
line. The window kt7604 polls its measurements once or cyclically, lets the
sensor push them, reads and writes its eight configuration parameters, reads
and changes its bus address, and shows every request and reply as hex text.
It is in Simplified Chinese.
.
kt7604ctl does the same from a terminal and from scripts: reads and polls
into text, CSV or JSON, sets parameters and addresses with each write read
back, saves a sensor's parameters to a file and loads them onto the next,
scans a bus for stations, and ends with an exit status scripts can act on.
.
kt7604-bridge polls a bus of sensors on one or more serial lines and
publishes their readings to an MQTT broker, with Home Assistant discovery;
it runs as a systemd service.
.
kt7604-sim simulates the sensor, or a bus of them, on a pseudo-terminal,
with switches that make it misbehave on purpose, for trying and testing
without the hardware.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KT7604_HOMEPAGE}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)

# Files under /etc are the administrator's: an upgrade keeps their changes.
set(kt_conffiles)
if(TARGET kt7604 OR TARGET kt7604ctl)
  list(APPEND kt_conffiles ${CMAKE_INSTALL_FULL_SYSCONFDIR}/kt7604/comm.set)
endif()
set(kt_control_extra)
if(kt_conffiles)
  list(JOIN kt_conffiles "\n" kt_conffiles_text)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/control/conffiles "${kt_conffiles_text}\n")
  list(APPEND kt_control_extra ${CMAKE_CURRENT_BINARY_DIR}/control/conffiles)
endif()
# The bridge's service: systemd reloaded after installation and removal, the service stopped
# before its program is removed or replaced, its state removed on purge.
if(TARGET kt7604-bridge)
  foreach(script postinst prerm postrm)
    list(APPEND kt_control_extra ${CMAKE_CURRENT_LIST_DIR}/maintainer/${script})
  endforeach()
endif()
if(kt_control_extra)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${kt_control_extra})
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
