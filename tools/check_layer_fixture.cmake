# Configures one of the small projects in tests/layers (each writes its map with
# cmake/LayerCheck.cmake, as the tree does) and runs the layer check over its map:
#   cmake -DFIXTURE=<tests/layers/name> -DWORK=<scratch folder> -DGENERATOR=<generator>
#         -P check_layer_fixture.cmake
# Prints what the check prints; the ctest entry matches the fault it must name.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK} -G ${GENERATOR}
                -DZQ_SOURCE_ROOT=${CMAKE_CURRENT_LIST_DIR}/..
                RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "the fixture ${FIXTURE} does not configure:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DMAP=${WORK}/layer_map.cmake
                -P ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake
                RESULT_VARIABLE checked OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(checked EQUAL 0)
    message(FATAL_ERROR "the layer check passed the fixture ${FIXTURE}")
endif()
