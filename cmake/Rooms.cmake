# The rooms of src/: one static library per folder, each standing only on the rooms below it.
#
#   th_room(TARGET FOLDER SOURCES ... [USES room-target ...] [SYSTEM] [LIBXML2])
#
# FOLDER is the room's folder below src/ (also the first part of its headers' include paths:
# "dbase/dbf_table.hpp"). USES names the rooms it stands on; they link PRIVATE and the rooms
# they stand on come with them. A source of the room may include headers of its own room and
# of the rooms below it, nothing else: th_check_rooms() adds a build step, run before any
# room compiles and again whenever one of their files changes, that fails on an include
# pointing upward or sideways. Only a SYSTEM room (the operating-system adapters and the
# views) may include the platform's own headers or ask for _WIN32; only a LIBXML2 room sees
# libxml2.
define_property(GLOBAL PROPERTY TH_ROOMS
  BRIEF_DOCS "The room targets of src/" FULL_DOCS "The room targets, in the order made")

function(th_room target folder)
  cmake_parse_arguments(PARSE_ARGV 2 room "SYSTEM;LIBXML2" "" "SOURCES;USES")
  add_library(${target} STATIC ${room_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${room_USES})
  if(room_LIBXML2)
    target_link_libraries(${target} PRIVATE LibXml2::LibXml2)
  endif()
  th_room_folder(${target} ${folder} ${ARGN})
endfunction()

# A folder whose includes are checked as a room's, without a library of its own: the Windows
# view, which its program compiles (src/app/win32), checked on every platform.
#   th_room_folder(NAME FOLDER [USES room-target ...] [SYSTEM] [LIBXML2])
function(th_room_folder target folder)
  cmake_parse_arguments(PARSE_ARGV 2 room "SYSTEM;LIBXML2" "" "SOURCES;USES")
  set(below "${folder}")
  foreach(used IN LISTS room_USES)
    get_property(used_below GLOBAL PROPERTY TH_ROOM_BELOW_${used})
    if(NOT used_below)
      message(FATAL_ERROR "th_room(${target}): ${used} is not a room made before it")
    endif()
    list(APPEND below ${used_below})
  endforeach()
  list(REMOVE_DUPLICATES below)
  set_property(GLOBAL APPEND PROPERTY TH_ROOMS ${target})
  set_property(GLOBAL PROPERTY TH_ROOM_FOLDER_${target} "${folder}")
  set_property(GLOBAL PROPERTY TH_ROOM_BELOW_${target} "${below}")
  set_property(GLOBAL PROPERTY TH_ROOM_SYSTEM_${target} ${room_SYSTEM})
  set_property(GLOBAL PROPERTY TH_ROOM_LIBXML2_${target} ${room_LIBXML2})
endfunction()

# After the last room: the step that checks every room's includes (cmake/CheckRooms.cmake).
function(th_check_rooms)
  get_property(rooms GLOBAL PROPERTY TH_ROOMS)
  set(plan "")
  set(all_files "")
  set(folders "")
  foreach(target IN LISTS rooms)
    get_property(folder GLOBAL PROPERTY TH_ROOM_FOLDER_${target})
    list(APPEND folders "${folder}")
  endforeach()
  string(APPEND plan "set(th_folders \"${folders}\")\n")
  foreach(target IN LISTS rooms)
    get_property(folder GLOBAL PROPERTY TH_ROOM_FOLDER_${target})
    get_property(below GLOBAL PROPERTY TH_ROOM_BELOW_${target})
    get_property(system GLOBAL PROPERTY TH_ROOM_SYSTEM_${target})
    get_property(libxml2 GLOBAL PROPERTY TH_ROOM_LIBXML2_${target})
    # Every file of the folder, built here or not (the other platform's, headers): a room
    # inside this one (app/qt inside app) checks its own.
    file(GLOB files CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/src/${folder}/*.hpp
      ${PROJECT_SOURCE_DIR}/src/${folder}/*/*.cpp ${PROJECT_SOURCE_DIR}/src/${folder}/*/*.hpp)
    set(own "")
    foreach(file IN LISTS files)
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${file})
      get_filename_component(file_folder ${relative} DIRECTORY)
      # A file in a subfolder that is a room of its own is that room's.
      if(NOT file_folder STREQUAL folder AND file_folder IN_LIST folders)
        continue()
      endif()
      list(APPEND own ${file})
    endforeach()
    list(APPEND all_files ${own})
    string(APPEND plan "list(APPEND th_rooms \"${folder}\")\n"
      "set(th_below_${target} \"${below}\")\n"
      "set(th_files_${target} \"${own}\")\n"
      "set(th_system_${target} \"${system}\")\n"
      "set(th_libxml2_${target} \"${libxml2}\")\n"
      "list(APPEND th_targets ${target})\n")
  endforeach()
  set(plan_file ${CMAKE_BINARY_DIR}/rooms/plan.cmake)
  file(WRITE ${plan_file} "${plan}")
  set(stamp ${CMAKE_BINARY_DIR}/rooms/checked.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DTH_PLAN=${plan_file} -DTH_STAMP=${stamp}
            -DTH_SOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckRooms.cmake
    DEPENDS ${all_files} ${plan_file} ${PROJECT_SOURCE_DIR}/cmake/CheckRooms.cmake
    COMMENT "Checking that each room of src/ includes only the rooms below it"
    VERBATIM)
  add_custom_target(th_rooms_checked DEPENDS ${stamp})
  foreach(target IN LISTS rooms)
    if(TARGET ${target})
      add_dependencies(${target} th_rooms_checked)
    endif()
  endforeach()
endfunction()
