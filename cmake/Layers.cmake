# Which folders of src/ a library may include from. Every library compiles against a folder of its
# own (build/layers/<library>) that holds links to just the folders it may see, so that an include
# reaching across a layer the wrong way fails to compile instead of passing review by chance:
#
#   core  <-  chem  <-  data  <-  window models (app composition fragments fitting isotopes
#                                  worksheet)  <-  ui
#             chem, data  <-  cli
#
# Two ways round the links are closed as well, so that they fail the build as a wrong include does:
#   - a path with ".." ("../ui/Look.h" from src/chem) and a header that breaks the rule but is
#     only included from a folder that may see what it includes: cmake/CheckIncludes.cmake reads
#     every include of src/ before anything compiles (tessaline_check_layers);
#   - a header of the typed core that compiles only where a higher layer's include paths are:
#     the headers of core, chem, data and cli are compiled each on its own with their library's
#     include paths (tessaline_verify_headers), before the layer above them builds.

set(TESSALINE_LAYERS_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake)

function(tessaline_sees target)
  set(dir ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(folder ${ARGN})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${dir}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${dir})
  # The library tessaline_<folder> is src/<folder>.
  string(REGEX REPLACE "^tessaline_" "" own ${target})
  list(JOIN ARGN " " sees)
  set_property(GLOBAL APPEND PROPERTY TESSALINE_LAYER_RULES "${own} ${sees}")
endfunction()

# Compiles every header of src/<folder> on its own, with only what the library tessaline_<folder>
# may see, and makes `dependents` wait for that: a header of the folder that includes from a
# higher layer, or leans on what its includer happened to include first, stops the build there.
function(tessaline_verify_headers folder)
  set(target tessaline_${folder})
  set(dir ${CMAKE_BINARY_DIR}/layers/${target})
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src/${folder}
    ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
  list(TRANSFORM headers PREPEND ${dir}/${folder}/)
  target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS ${dir} FILES ${headers})
  set_target_properties(${target} PROPERTIES VERIFY_INTERFACE_HEADER_SETS ON)
  foreach(dependent ${ARGN})
    add_dependencies(${dependent} ${target}_verify_interface_header_sets)
  endforeach()
endfunction()

# After every library is declared: the include rule over all of src/, as a build step that every
# library waits for, and as a test.
function(tessaline_check_layers)
  get_property(rules GLOBAL PROPERTY TESSALINE_LAYER_RULES)
  list(JOIN rules "\n" text)
  set(file ${CMAKE_BINARY_DIR}/layers/rules.txt)
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}\n")
  set(stamp ${CMAKE_BINARY_DIR}/layers/includes.checked)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.h
    ${PROJECT_SOURCE_DIR}/src/*.cpp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DRULES=${file} -DSTAMP=${stamp}
            -P ${TESSALINE_LAYERS_CHECK}
    DEPENDS ${sources} ${file} ${TESSALINE_LAYERS_CHECK}
    COMMENT "Checking the includes of src/ against the layers"
    VERBATIM)
  add_custom_target(tessaline_layers DEPENDS ${stamp})
  foreach(rule ${rules})
    string(REGEX MATCH "^[^ ]+" own "${rule}")
    add_dependencies(tessaline_${own} tessaline_layers)
  endforeach()
endfunction()

set(TESSALINE_MODEL_FOLDERS app composition fragments fitting isotopes worksheet)
