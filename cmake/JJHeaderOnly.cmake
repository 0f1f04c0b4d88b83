# jj_header_only(<package> <target> <folder>)
#
# Makes <target> (CLI11::CLI11, nlohmann_json::nlohmann_json) visible to the
# whole build. Natively it is the package's own CMake target. In a cross
# build (the Windows one) the package's headers are still the right ones, as
# they are header-only, but its target would put all of /usr/include on the
# Windows compiler's path, in front of the Windows C library's headers. So
# only the package's own folder (/usr/include/<folder>) is staged, through a
# symlink in the build tree, the way the layers are.
function(jj_header_only Package Target Folder)
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(${Package} CONFIG REQUIRED GLOBAL)
    return()
  endif()
  find_path(JJ_${Package}_ROOT "${Folder}" PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT JJ_${Package}_ROOT)
    message(FATAL_ERROR "${Package}: /usr/include/${Folder} not found (scripts/deps.sh installs it)")
  endif()
  set(Stage "${PROJECT_BINARY_DIR}/third_party/${Package}")
  file(MAKE_DIRECTORY "${Stage}")
  file(CREATE_LINK "${JJ_${Package}_ROOT}/${Folder}" "${Stage}/${Folder}" SYMBOLIC)
  add_library(${Target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${Target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${Stage}")
endfunction()
