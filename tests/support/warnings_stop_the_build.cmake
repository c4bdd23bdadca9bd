# Compiles two one-function sources with the options every library of the build gets: a clean one
# must build and one with an unused variable must not, so a warning stops this build.
# Run as: cmake -DCOMPILER=... -DOPTIONS=<list> -DWORK=<dir> -P warnings_stop_the_build.cmake
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/clean.cpp "int Answer() { return 42; }\n")
file(WRITE ${WORK}/warning.cpp "int Answer() { int unused = 0; return 42; }\n")
set(flags -std=c++20 -fsyntax-only ${OPTIONS})
execute_process(COMMAND ${COMPILER} ${flags} ${WORK}/clean.cpp RESULT_VARIABLE clean ERROR_VARIABLE cleanErrors)
execute_process(COMMAND ${COMPILER} ${flags} ${WORK}/warning.cpp RESULT_VARIABLE warned ERROR_VARIABLE warnedErrors)
if(NOT clean EQUAL 0)
  message(FATAL_ERROR "A clean source does not build with the build's options:\n${cleanErrors}")
endif()
if(warned EQUAL 0)
  message(FATAL_ERROR "A source with a warning builds: warnings are not errors in this build:\n${warnedErrors}")
endif()
