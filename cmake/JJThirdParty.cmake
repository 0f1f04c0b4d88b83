# Which layers may include which third-party library: one row per library,
#   jj_third_party(<include prefix> <layer>...)
# An #include, <> or "", whose name starts with the prefix may appear only in
# the folders of the layers named; a header no row matches is free to all.
#
# The layers' include paths cannot enforce this: the compiler finds
# /usr/include from every target. cmake/CheckThirdParty.cmake, run by the
# layering.third_party test, reads the layers' #include lines against this
# table instead. tests/ and bench/ sit above every layer and are not read.
jj_third_party("nlohmann/" trace)   # JSON (the trace files are written by hand; the tests read them with it)
jj_third_party("zlib.h" trace)      # gzip: a trace whose path ends in .gz
jj_third_party("CLI/" front)        # the command-line parser
jj_third_party("Q" ui)              # Qt: <QWidget>, <QtCore/QObject>
jj_third_party("xcb/" ui)           # X11 events as Qt's xcb platform passes them on
