# Where the programs and their pages go when installed (cmake --install, the Debian package),
# and how a program's folder adds its manual page.
include(GNUInstallDirs)

find_program(KT7604_GZIP gzip REQUIRED)

# The window's name on the desktop: its desktop entry, icon and AppStream component, and the
# app id the window announces, so that docks and menus match it to them.
set(KT7604_APP_ID "cn.corvanta.kt7604" CACHE STRING
  "Desktop id of the window: name of its desktop entry, icon and AppStream component")

# kt7604_man_page(<source>): the manual page <source>, plain roff in the calling folder and
# named <program>.<section> (kt7604.1, kt7604-bridge.8), is built with @PROJECT_VERSION@ and
# @KT7604_MAN_DATE@ filled in, compressed the way Debian wants (gzip -9n: no name or time
# stamp inside, so the package is reproducible) and installed in the man<section> directory.
# The built pages land in <build>/man/ for a look with `man -l`.
function(kt7604_man_page source)
  get_filename_component(input "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(name "${input}" NAME)
  if(NOT name MATCHES "\\.([1-9])[a-z]*$")
    message(FATAL_ERROR "kt7604_man_page: ${source} is not named <program>.<section>")
  endif()
  set(section ${CMAKE_MATCH_1})
  set(page ${CMAKE_BINARY_DIR}/man/${name})
  configure_file(${input} ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${KT7604_GZIP} -9nkf ${page}
    DEPENDS ${page}
    COMMENT "Compressing the manual page ${name}"
    VERBATIM)
  add_custom_target(kt_man_${name} ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

# The release this tree builds, from the first entry of the package's changelog: its version
# must be the project's, and its day dates the manual pages and the AppStream release, so that
# a rebuild changes none of them.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog KT7604_CHANGELOG_HEAD LIMIT_COUNT 1)
if(NOT KT7604_CHANGELOG_HEAD MATCHES "^kt7604 \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the first line names no version")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: the newest entry is ${CMAKE_MATCH_1}, the project "
    "is ${PROJECT_VERSION}; add an entry for this release")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog KT7604_CHANGELOG_TRAILER
  REGEX "^ -- .*>  " LIMIT_COUNT 1)
if(NOT KT7604_CHANGELOG_TRAILER MATCHES ">  [A-Za-z]+, ([0-9]+) ([A-Za-z]+) ([0-9]+) ")
  message(FATAL_ERROR "packaging/changelog: no trailer line with a date")
endif()
set(_kt_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _kt_months "${CMAKE_MATCH_2}" _kt_month)
if(_kt_month LESS 0)
  message(FATAL_ERROR "packaging/changelog: bad month ${CMAKE_MATCH_2} in the trailer")
endif()
math(EXPR _kt_month "${_kt_month} + 1" OUTPUT_FORMAT DECIMAL)
string(LENGTH "${CMAKE_MATCH_1}" _kt_day_length)
set(_kt_day "${CMAKE_MATCH_1}")
if(_kt_day_length EQUAL 1)
  set(_kt_day "0${_kt_day}")
endif()
if(_kt_month LESS 10)
  set(_kt_month "0${_kt_month}")
endif()
set(KT7604_RELEASE_DATE "${CMAKE_MATCH_3}-${_kt_month}-${_kt_day}")
set(KT7604_MAN_DATE "${KT7604_RELEASE_DATE}")
