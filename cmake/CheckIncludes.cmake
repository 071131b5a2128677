# Run by the build (cmake -P): the include roots keep the layers apart only if
# every project include goes through them. A quoted include that climbs out of
# its folder ("../core/GameDef.h") is found beside the including file, root or
# no root, so it is refused here.
#
#   cmake -DSOURCES=<file>|<file>... -DSTAMP=<file> -P CheckIncludes.cmake

# The list of files comes from the build (SOURCES, separated by "|"), which
# globs them when it is configured.
string(REPLACE "|" ";" sources "${SOURCES}")

set(faults "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND faults "\n  ${source}: ${line}")
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes that climb out of their folder and around the layers' include roots "
                      "(write the path from the top of the tree, e.g. \"engine/Scene.h\"):${faults}")
endif()
file(WRITE "${STAMP}" "")
