# The hardening Debian builds its packages with (dpkg-buildflags with
# hardening=+all, as far as the compiler and linker do it): a stack
# protector, format checks, fortified C library calls, a read-only
# relocation table bound at start-up, and position-independent executables.
#
# Only native Linux builds: the sanitizer builds keep their own
# instrumentation (fortified calls would bypass AddressSanitizer's checks of
# the same functions), and a PE file has no RELRO.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING AND JJ_SANITIZE STREQUAL "")
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # glibc fortifies only optimised code and warns otherwise, which the
  # warnings-as-errors presets would turn into an error: not in Debug.
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # Without this check CMake leaves -pie to the compiler's default.
  include(CheckPIESupported)
  check_pie_supported()
endif()
