# Documentation files compressed as Debian installs them: gzip -9n, so that
# neither the file's name nor the build's time lands in the archive and two
# builds of the same sources give the same bytes.
#
# jj_gzip(<file>)
#   Makes <file>.gz beside <file> as part of the default build, again
#   whenever <file> changes.
#
# jj_man_page(<name>.<section>.in)
#   Fills in @PROJECT_VERSION@ and the like, compresses the page and
#   installs it in the manual's section directory.

find_program(JJ_GZIP gzip REQUIRED)

function(jj_gzip File)
  get_filename_component(Name "${File}" NAME)
  add_custom_command(
    OUTPUT "${File}.gz"
    COMMAND "${JJ_GZIP}" -9nkf "${File}"
    DEPENDS "${File}"
    VERBATIM)
  add_custom_target(gzip_${Name} ALL DEPENDS "${File}.gz")
endfunction()

function(jj_man_page Source)
  get_filename_component(Page "${Source}" NAME_WLE)
  string(REGEX MATCH "[^.]+$" Section "${Page}")
  set(File "${CMAKE_CURRENT_BINARY_DIR}/${Page}")
  configure_file("${Source}" "${File}" @ONLY)
  jj_gzip("${File}")
  install(FILES "${File}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${Section}")
endfunction()
