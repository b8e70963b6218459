# The layer check: every library of the tree may include headers only of itself and of the
# libraries it links, directly or through the layers below. zq_add_layer_check() writes the
# map of the tree's libraries (folders and what each may reach) at configure time and adds the
# ctest entry that runs tools/check_layers.cmake over it.

# Every build-system target under `dir`, depth first.
function(zq_collect_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        zq_collect_targets(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The in-tree libraries that `target` links, directly or through them.
function(zq_linked_layers target out)
    set(seen "")
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue current)
        get_target_property(links ${current} LINK_LIBRARIES)
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        foreach(link ${links} ${interface})
            if(TARGET ${link} AND NOT link IN_LIST seen)
                get_target_property(imported ${link} IMPORTED)
                if(NOT imported)
                    list(APPEND seen ${link})
                    list(APPEND queue ${link})
                endif()
            endif()
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(zq_add_layer_check)
    zq_collect_targets(${PROJECT_SOURCE_DIR} targets)
    set(map "# Written by cmake/LayerCheck.cmake: the tree's libraries, their folders and links.\n")
    set(layers "")
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        set(dirs "")
        foreach(source ${sources})
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
            cmake_path(GET path PARENT_PATH folder)
            cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${folder} inside)
            if(inside AND NOT folder IN_LIST dirs)
                list(APPEND dirs ${folder})
            endif()
        endforeach()
        if(NOT dirs)
            continue()
        endif()
        zq_linked_layers(${target} linked)
        list(APPEND layers ${target})
        string(APPEND map "set(ZQ_LAYER_${target}_DIRS \"${dirs}\")\n")
        string(APPEND map "set(ZQ_LAYER_${target}_LINKS \"${linked}\")\n")
    endforeach()
    string(APPEND map "set(ZQ_LAYERS \"${layers}\")\n")
    file(WRITE ${PROJECT_BINARY_DIR}/layer_map.cmake "${map}")
    add_test(NAME layer_check COMMAND ${CMAKE_COMMAND} -DMAP=${PROJECT_BINARY_DIR}/layer_map.cmake
             -P ${PROJECT_SOURCE_DIR}/tools/check_layers.cmake)
    # The check itself, on a small tree with one include that runs up a layer.
    set(fixture ${PROJECT_SOURCE_DIR}/tests/layers)
    file(WRITE ${PROJECT_BINARY_DIR}/layer_map_fixture.cmake
         "set(ZQ_LAYERS \"low;high\")\n"
         "set(ZQ_LAYER_low_DIRS \"${fixture}/low\")\nset(ZQ_LAYER_low_LINKS \"\")\n"
         "set(ZQ_LAYER_high_DIRS \"${fixture}/high\")\nset(ZQ_LAYER_high_LINKS \"low\")\n")
    add_test(NAME layer_check_finds_upward_include
             COMMAND ${CMAKE_COMMAND} -DMAP=${PROJECT_BINARY_DIR}/layer_map_fixture.cmake
             -P ${PROJECT_SOURCE_DIR}/tools/check_layers.cmake)
    set_tests_properties(layer_check_finds_upward_include PROPERTIES
        PASS_REGULAR_EXPRESSION "low/LowThing.cpp:4: includes \"HighThing.h\" of high, which low does not link"
        FAIL_REGULAR_EXPRESSION "HighThing.cpp|LowThing.h")
endfunction()
