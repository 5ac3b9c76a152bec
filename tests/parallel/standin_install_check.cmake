# Installs the build into a scratch prefix and fails when the project's
# stand-in port-access library lands anywhere in it: beside an installed
# program it would stand where users put the real library.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
if(NOT EXISTS "${PREFIX}/bin/lumencerto-cli")
  message(FATAL_ERROR "the program was not installed into ${PREFIX}/bin")
endif()
file(GLOB_RECURSE standins "${PREFIX}/*_IoComp*")
file(REMOVE_RECURSE "${PREFIX}")
if(standins)
  message(FATAL_ERROR "stand-in installed: ${standins}")
endif()
