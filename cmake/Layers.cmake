# The layers and what each may see.
#
# The game is built in layers that depend downward only:
#
#   engine (and its back ends) <- game <- art <- app, tools, bench
#
# Every source includes by folder ("engine/Scene.h", "core/Player.h"), so one
# include root at the top of the tree would let any file reach any other.
# Instead each target gets an include root of its own in the build folder:
# a folder of symbolic links to just the folders (or headers) below it. An
# engine file that includes "core/GameDef.h", or a game file that includes
# "art/Art.h", finds nothing and does not compile.
#
# The back ends (engine/gl, engine/openal, engine/web, engine/posix) are seen
# only by themselves and by the hosts above the art: the engine's core and the
# game get the engine's own headers, one link each, and not its back-end
# folders. The core reaches the device through Platform.h, which one back end
# implements (engine/CMakeLists.txt picks it).

# The engine's headers outside its back-end folders (one link each).
file(GLOB BRIMLET_ENGINE_HEADERS RELATIVE "${CMAKE_SOURCE_DIR}" CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/engine/*.h")

# The game's folders: the run core, the course, scenery, profile and sound,
# the screens and the application shell.
set(BRIMLET_GAME_FOLDERS core course scenery profile screens shell)

# brimlet_include_root(<name> <path>...) makes <build>/include/<name> with a
# link to each source path (a folder or a file) at the same place under it,
# and sets BRIMLET_ROOT_<name> to that folder.
function(brimlet_include_root name)
  set(root "${CMAKE_BINARY_DIR}/include/${name}")
  file(REMOVE_RECURSE "${root}")  # removes the links, never what they point to
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS "${CMAKE_SOURCE_DIR}/${path}")
      message(FATAL_ERROR "include root ${name}: no ${path} in the source tree")
    endif()
    get_filename_component(parent "${root}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${path}" "${root}/${path}" SYMBOLIC)
  endforeach()
  set(BRIMLET_ROOT_${name} "${root}" PARENT_SCOPE)
endfunction()

# brimlet_sees(<target> <root name>): the target's sources include through that root only.
function(brimlet_sees target name)
  if(NOT DEFINED BRIMLET_ROOT_${name})
    message(FATAL_ERROR "${target}: no include root ${name}")
  endif()
  target_include_directories(${target} PRIVATE "${BRIMLET_ROOT_${name}}")
endfunction()

brimlet_include_root(engine ${BRIMLET_ENGINE_HEADERS})
brimlet_include_root(backends engine)
brimlet_include_root(game ${BRIMLET_ENGINE_HEADERS} ${BRIMLET_GAME_FOLDERS})
brimlet_include_root(art ${BRIMLET_ENGINE_HEADERS} ${BRIMLET_GAME_FOLDERS} art)
brimlet_include_root(app engine ${BRIMLET_GAME_FOLDERS} art app)
brimlet_include_root(tools tools)
# The board service sees the app, whose verifier re-plays the runs it is sent.
brimlet_include_root(board engine ${BRIMLET_GAME_FOLDERS} art app board)
# The icon painter is a tool that draws with the art's painter.
brimlet_include_root(icon ${BRIMLET_ENGINE_HEADERS} ${BRIMLET_GAME_FOLDERS} art tools)

# An include that climbs out of its folder ("../core/GameDef.h") gets around
# the roots, so the build refuses it before compiling anything.
set(BRIMLET_CHECKED_GLOBS)
foreach(folder engine ${BRIMLET_GAME_FOLDERS} art app tools board bench tests)
  list(APPEND BRIMLET_CHECKED_GLOBS "${CMAKE_SOURCE_DIR}/${folder}/*.h" "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
endforeach()
file(GLOB_RECURSE BRIMLET_CHECKED_SOURCES CONFIGURE_DEPENDS ${BRIMLET_CHECKED_GLOBS})
set(BRIMLET_INCLUDE_STAMP "${CMAKE_BINARY_DIR}/include/checked.stamp")
list(JOIN BRIMLET_CHECKED_SOURCES "|" BRIMLET_CHECKED_LIST)
add_custom_command(
  OUTPUT "${BRIMLET_INCLUDE_STAMP}"
  COMMAND "${CMAKE_COMMAND}" "-DSOURCES=${BRIMLET_CHECKED_LIST}" "-DSTAMP=${BRIMLET_INCLUDE_STAMP}"
          -P "${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake"
  DEPENDS ${BRIMLET_CHECKED_SOURCES} "${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake"
  COMMENT "Checking that includes stay inside the layers' roots"
  VERBATIM)
add_custom_target(brimlet_include_check DEPENDS "${BRIMLET_INCLUDE_STAMP}")
