# lumen_library(<name> <folder> [QT_FREE] [DEPS <targets...>])
# A static library made of every .cpp in <folder> (relative to the current
# source dir). Folders pick their layer: core (no Qt), device, ui, cli.
# QT_FREE marks a folder not named core that needs no Qt either; with
# LUMEN_CORE_ONLY only core and QT_FREE folders are built.
function(lumen_library name folder)
  cmake_parse_arguments(L "QT_FREE" "" "DEPS" ${ARGN})
  get_filename_component(_layer ${folder} NAME)
  if(LUMEN_CORE_ONLY AND NOT _layer STREQUAL "core" AND NOT L_QT_FREE)
    return()
  endif()
  file(GLOB _src CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.qrc)
  # Platform files: *_win.cpp only on Windows, *_unix.cpp elsewhere.
  if(WIN32)
    list(FILTER _src EXCLUDE REGEX "_unix\\.cpp$")
  else()
    list(FILTER _src EXCLUDE REGEX "_win\\.cpp$")
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_DEPS})
  if(NOT LUMEN_CORE_ONLY)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
endfunction()
