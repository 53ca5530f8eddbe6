# The include rule of cmake/Layers.cmake checked over the sources themselves, for what the compiler
# cannot see:
#   - a quoted include is looked up in the including file's own folder first, so "../ui/Look.h"
#     (or "chem/../ui/Look.h" through the layer links) reaches any folder from anywhere;
#   - a header is compiled with the include paths of whoever includes it, so a header of src/chem
#     that includes "ui/Look.h" passes as long as only src/ui includes it.
# Every #include in src/<folder>/ must name a folder that <folder> may see, with no ".." and no
# absolute path, and must be a plain "..." or <...> (no include computed by a macro).
#
#   cmake -DSOURCE_DIR=<dir holding src/> -DRULES=<file> [-DSTAMP=<file>] -P CheckIncludes.cmake
#
# RULES holds one line per folder: "<folder> <folder it may see> ...". Fails, naming every file
# and line at fault, when the rule is broken; writes STAMP when it holds.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT RULES)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=DIR -DRULES=FILE [-DSTAMP=FILE] -P CheckIncludes.cmake")
endif()

file(STRINGS ${RULES} rule_lines)
set(folders "")
foreach(line ${rule_lines})
  string(REGEX REPLACE "[ \t]+" ";" words "${line}")
  list(POP_FRONT words folder)
  list(APPEND folders ${folder})
  set(sees_${folder} ${words})
endforeach()

set(faults "")
foreach(folder ${folders})
  file(GLOB_RECURSE files LIST_DIRECTORIES false
    ${SOURCE_DIR}/src/${folder}/*.h ${SOURCE_DIR}/src/${folder}/*.hpp
    ${SOURCE_DIR}/src/${folder}/*.cpp ${SOURCE_DIR}/src/${folder}/*.cc)
  foreach(file ${files})
    file(RELATIVE_PATH where ${SOURCE_DIR} ${file})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*#[ \t]*include(_next)?[ \t]*(\"([^\"]*)\"|<([^>]*)>)")
        list(APPEND faults "${where}: '${line}': an include computed by a macro cannot be checked; name the file")
        continue()
      endif()
      set(path "${CMAKE_MATCH_3}${CMAKE_MATCH_4}")
      if(path MATCHES "(^|/)\\.\\.(/|$)" OR path MATCHES "^/" OR path MATCHES "^[A-Za-z]:")
        list(APPEND faults "${where}: '${path}' reaches across folders by its path; include it as <folder>/<file> from a folder that src/${folder} may see")
        continue()
      endif()
      if(NOT path MATCHES "/")
        continue()  # the folder's own header, or a system one
      endif()
      string(REGEX MATCH "^[^/]+" first "${path}")
      if(first IN_LIST folders AND NOT first IN_LIST sees_${folder})
        list(APPEND faults "${where}: src/${folder} may not include '${path}': it sees only ${sees_${folder}}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Includes that break the layers:\n${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
