# Fails when a library's source or header includes a header of a library it does not link
# (directly or through the layers below), or when a library links one of a layer above its
# own, naming each such line or link. Run by ctest as
#   cmake -DMAP=<build>/layer_map.cmake -P check_layers.cmake
# MAP sets ZQ_LAYERS and, for each layer, ZQ_LAYER_<name>_DIRS (its folders),
# ZQ_LAYER_<name>_LINKS (the layers it reaches) and, where the order is known,
# ZQ_LAYER_<name>_RANK (its place from the bottom). Headers are included by bare name, with
# quotes or angle brackets.
cmake_minimum_required(VERSION 3.20)
include(${MAP})

set(faults 0)

# Links: no layer reaches one ranked above it.
foreach(layer ${ZQ_LAYERS})
    if(NOT DEFINED ZQ_LAYER_${layer}_RANK)
        continue()
    endif()
    foreach(linked ${ZQ_LAYER_${layer}_LINKS})
        if(DEFINED ZQ_LAYER_${linked}_RANK AND ZQ_LAYER_${linked}_RANK GREATER ZQ_LAYER_${layer}_RANK)
            message("${layer} links ${linked}, a layer above its own")
            math(EXPR faults "${faults} + 1")
        endif()
    endforeach()
endforeach()

# Which layer owns each header name.
foreach(layer ${ZQ_LAYERS})
    foreach(dir ${ZQ_LAYER_${layer}_DIRS})
        file(GLOB headers ${dir}/*.h)
        foreach(header ${headers})
            get_filename_component(name ${header} NAME)
            string(MAKE_C_IDENTIFIER "${name}" key)
            if(NOT DEFINED owner_${key})
                set(owner_${key} ${layer})
            endif()
        endforeach()
    endforeach()
endforeach()

# Includes: every header a file names is its own layer's or one it links.
set(include_line "^[ \t]*#[ \t]*include[ \t]*[\"<]")
set(include_name "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$")
set(checked "")
foreach(layer ${ZQ_LAYERS})
    set(allowed ${layer} ${ZQ_LAYER_${layer}_LINKS})
    foreach(dir ${ZQ_LAYER_${layer}_DIRS})
        file(GLOB files ${dir}/*.h ${dir}/*.cpp)
        foreach(file ${files})
            file(STRINGS ${file} includes REGEX "${include_line}")
            foreach(line ${includes})
                string(REGEX REPLACE "${include_name}" "\\1" included "${line}")
                get_filename_component(name "${included}" NAME)
                string(MAKE_C_IDENTIFIER "${name}" key)
                if(NOT DEFINED owner_${key} OR owner_${key} IN_LIST allowed)
                    continue()
                endif()
                # The line number, for the message.
                file(READ ${file} text)
                string(FIND "${text}" "${line}" at)
                string(SUBSTRING "${text}" 0 ${at} before)
                string(REGEX MATCHALL "\n" breaks "${before}")
                list(LENGTH breaks number)
                math(EXPR number "${number} + 1")
                file(RELATIVE_PATH shown ${CMAKE_CURRENT_LIST_DIR}/.. ${file})
                message("${shown}:${number}: includes \"${name}\" of ${owner_${key}}, which ${layer} does not link")
                math(EXPR faults "${faults} + 1")
            endforeach()
        endforeach()
    endforeach()
endforeach()

if(faults GREATER 0)
    message(FATAL_ERROR "${faults} include(s) or link(s) reach a layer that is not linked or lies above")
endif()
list(LENGTH ZQ_LAYERS count)
message("layer check: ${count} libraries, every include within what each links")
