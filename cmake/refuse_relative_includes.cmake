# Stops the build when a source includes a path that climbs out of its folder ("../" anywhere in
# it) or a quoted file name without a folder: either is found beside the including file and so
# passes every include root's fence.
# Run as: cmake -DROOT=<source folder> -DFOLDERS=<list> -DSTAMP=<file> -P refuse_relative_includes.cmake
set(offenders "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.cc ${ROOT}/${folder}/*.h)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*([<\"]([^\">]*/)?\\.\\./|\"[^\"/]*\")")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH name ${ROOT} ${source})
      string(STRIP "${line}" line)
      string(APPEND offenders "\n  ${name}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(offenders)
  message(FATAL_ERROR "Include a file by its path from the folders' root, not out of a folder nor without one:${offenders}")
endif()
file(TOUCH ${STAMP})
