# Which folders of src/ a library may include from. Every library compiles against a folder of its
# own (build/layers/<library>) that holds links to just the folders it may see, so that an include
# reaching across a layer the wrong way fails to compile instead of passing review by chance:
#
#   core  <-  chem  <-  data  <-  window models (app composition fragments fitting isotopes
#                                  worksheet)  <-  ui
#             chem, data  <-  cli
function(tessaline_sees target)
  set(dir ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(folder ${ARGN})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${dir}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${dir})
endfunction()

set(TESSALINE_MODEL_FOLDERS app composition fragments fitting isotopes worksheet)
