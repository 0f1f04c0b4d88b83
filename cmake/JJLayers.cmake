# jj_layer(<name> [SOURCES <file>...] [USES <layer>...] [LIBS <target>...])
#
# Makes the folder that calls it one layer: a library jj<name> built from
# SOURCES (an INTERFACE library when there are none) whose headers are every
# *.h in the folder. USES names the lower layers it may include, LIBS any
# other libraries (Threads::Threads, Qt6::Widgets).
#
# The layers share no include root. Each gets a staging directory
# <build>/layers/<name> holding only a symlink <name> -> its folder, and that
# directory is the layer's include path, so "<name>/File.h" resolves for the
# layer itself and for whoever links it, and nothing else does: a file that
# includes a header of a layer its target does not use fails to compile.
# Every header is also compiled on its own (VERIFY_INTERFACE_HEADER_SETS) as
# part of the normal build, which holds header-only layers to the same rule
# and keeps each header self-contained.
function(jj_layer Name)
  cmake_parse_arguments(PARSE_ARGV 1 Arg "" "" "SOURCES;USES;LIBS")
  set(Target jj${Name})
  set(Stage "${PROJECT_BINARY_DIR}/layers/${Name}")
  file(MAKE_DIRECTORY "${Stage}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${Stage}/${Name}" SYMBOLIC)

  file(GLOB Headers RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(TRANSFORM Headers PREPEND "${Stage}/${Name}/")
  list(TRANSFORM Arg_USES PREPEND jj)

  if(Arg_SOURCES)
    add_library(${Target} STATIC ${Arg_SOURCES})
    set(Scope PUBLIC)
    target_link_libraries(${Target} PRIVATE jj_warnings)
  else()
    add_library(${Target} INTERFACE)
    set(Scope INTERFACE)
  endif()
  target_include_directories(${Target} ${Scope} "${Stage}")
  target_link_libraries(${Target} ${Scope} ${Arg_USES} ${Arg_LIBS})
  if(Headers)
    target_sources(${Target} ${Scope} FILE_SET HEADERS BASE_DIRS "${Stage}" FILES ${Headers})
    # AUTOMOC already finds each header beside its source; the staged path
    # is the same file under a second name.
    set_source_files_properties(${Headers} PROPERTIES SKIP_AUTOGEN ON)
    set_target_properties(${Target} PROPERTIES VERIFY_INTERFACE_HEADER_SETS ON)
    add_custom_target(${Target}_headers ALL)
    add_dependencies(${Target}_headers ${Target}_verify_interface_header_sets)
  endif()
endfunction()
