# The layer check: every library of the tree may include headers only of itself and of the
# libraries it links, directly or through the layers below, and may link no library of a
# layer above its own. zq_write_layer_map() writes the map of the tree's libraries (their
# folders, rank and what each reaches) at configure time; zq_add_layer_check() writes the
# tree's map and adds the ctest entries that run tools/check_layers.cmake over it and over the
# fixtures in tests/layers.
#
# The layer order is the global property ZQ_LAYER_ORDER: folders from the lowest layer up
# (framework/CMakeLists.txt sets it). A library's rank is the place of the innermost of those
# folders that holds its CMakeLists.txt; a library in none of them ranks above them all.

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

# The in-tree folders a library's files sit in: those of its sources and its own include
# directories (which may hold nothing but headers).
function(zq_layer_folders target out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(own_includes ${target} INCLUDE_DIRECTORIES)
    get_target_property(interface_includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
    set(candidates "")
    foreach(source ${sources})
        if(source MATCHES "^\\$<")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
        cmake_path(GET path PARENT_PATH folder)
        list(APPEND candidates ${folder})
    endforeach()
    foreach(include ${own_includes} ${interface_includes})
        # $<BUILD_INTERFACE:dir> names a folder of the tree; other expressions name none.
        string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" include "${include}")
        if(include MATCHES "^\\$<" OR NOT IS_ABSOLUTE "${include}")
            continue()
        endif()
        cmake_path(NORMAL_PATH include)
        string(REGEX REPLACE "/$" "" include "${include}")
        list(APPEND candidates ${include})
    endforeach()
    set(dirs "")
    foreach(folder ${candidates})
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${folder} inside)
        cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${folder} generated)
        if(inside AND NOT generated AND NOT folder IN_LIST dirs)
            list(APPEND dirs ${folder})
        endif()
    endforeach()
    set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# The place of `target` in ZQ_LAYER_ORDER (see above).
function(zq_layer_rank target out)
    get_property(order GLOBAL PROPERTY ZQ_LAYER_ORDER)
    get_target_property(source_dir ${target} SOURCE_DIR)
    list(LENGTH order rank)
    set(longest 0)
    set(index 0)
    foreach(folder ${order})
        cmake_path(IS_PREFIX folder ${source_dir} NORMALIZE inside)
        string(LENGTH "${folder}" length)
        if(inside AND length GREATER longest)
            set(rank ${index})
            set(longest ${length})
        endif()
        math(EXPR index "${index} + 1")
    endforeach()
    set(${out} ${rank} PARENT_SCOPE)
endfunction()

# zq_write_layer_map(<file>): the map tools/check_layers.cmake reads, for every library of
# the project.
function(zq_write_layer_map file)
    zq_collect_targets(${PROJECT_SOURCE_DIR} targets)
    set(map "# Written by cmake/LayerCheck.cmake: the tree's libraries, their folders, ranks and links.\n")
    set(layers "")
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        zq_layer_folders(${target} dirs)
        if(NOT dirs)
            continue()
        endif()
        zq_linked_layers(${target} linked)
        zq_layer_rank(${target} rank)
        list(APPEND layers ${target})
        string(APPEND map "set(ZQ_LAYER_${target}_DIRS \"${dirs}\")\n")
        string(APPEND map "set(ZQ_LAYER_${target}_LINKS \"${linked}\")\n")
        string(APPEND map "set(ZQ_LAYER_${target}_RANK ${rank})\n")
    endforeach()
    string(APPEND map "set(ZQ_LAYERS \"${layers}\")\n")
    file(WRITE ${file} "${map}")
endfunction()

function(zq_add_layer_check)
    zq_write_layer_map(${PROJECT_BINARY_DIR}/layer_map.cmake)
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
    # Small projects of their own, each configured with this file's map writer, each with one
    # fault the check must name (and nothing else it may name).
    foreach(case IN ITEMS
            "angle_include|low/AngleThing.cpp:[0-9]+: includes \"HighThing.h\" of high, which low does not link"
            "header_folder|low/LowThing.cpp:[0-9]+: includes \"HighShared.h\" of high, which low does not link"
            "upward_link|low links high, a layer above its own")
        string(REPLACE "|" ";" parts "${case}")
        list(GET parts 0 name)
        list(GET parts 1 expected)
        add_test(NAME layer_check_finds_${name}
                 COMMAND ${CMAKE_COMMAND} -DFIXTURE=${fixture}/${name}
                 -DWORK=${PROJECT_BINARY_DIR}/layer_fixtures/${name} -DGENERATOR=${CMAKE_GENERATOR}
                 -P ${PROJECT_SOURCE_DIR}/tools/check_layer_fixture.cmake)
        set_tests_properties(layer_check_finds_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}"
                             FAIL_REGULAR_EXPRESSION "layer check: .* libraries, every include")
    endforeach()
endfunction()
