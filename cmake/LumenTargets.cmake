# lumen_library(<name> <folder> [DEPS <targets...>])
# A static library made of every .cpp in <folder> (relative to the current
# source dir). Folders pick their layer: core (no Qt), device, ui, cli.
function(lumen_library name folder)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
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
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
endfunction()
