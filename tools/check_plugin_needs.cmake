# Fails when the plug-in library names, as a library the loader must open with it, one that
# only the editor or the NKS files need (those are opened at their first use), Boost.Test
# (compiled into the library) or Boost.Filesystem (the standard library's serves, and it is
# loaded already), naming each; or when it asks the loader for static TLS room (STATIC_TLS):
# glibc has little of it for all libraries loaded with dlopen, and a host that loads and
# unloads two such plug-ins in turn runs out of it (but for the fuzzing instrumentation's own
# variable in a build for fuzzing). Run by ctest as
#   cmake -DLIBRARY=<Zelquorin.so> -P check_plugin_needs.cmake
cmake_minimum_required(VERSION 3.20)
set(opened_on_use libX11 libfreetype libpng libgig libboost_unit_test_framework libboost_filesystem)

execute_process(COMMAND objdump -p ${LIBRARY} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "objdump cannot read ${LIBRARY}")
endif()
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
if(NOT needed)
    message(FATAL_ERROR "${LIBRARY} names no library at all: not the plug-in?")
endif()
set(wrong "")
foreach(entry ${needed})
    string(REGEX REPLACE "NEEDED +" "" name "${entry}")
    foreach(library ${opened_on_use})
        if(name MATCHES "^${library}\\.so")
            list(APPEND wrong ${name})
        endif()
    endforeach()
endforeach()
if(wrong)
    message(FATAL_ERROR "${LIBRARY} loads ${wrong} with itself; they are opened at their first use, compiled in or not used")
endif()

execute_process(COMMAND readelf -d ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "readelf cannot read ${LIBRARY}")
endif()
if(dynamic MATCHES "STATIC_TLS")
    # The coverage instrumentation of a fuzzing build (-fsanitize=fuzzer-no-link) keeps its
    # stack depth in __sancov_lowest_stack, an initial-exec variable of the fuzzer's runtime:
    # that build's own, never the shipped library's. Any other one counts.
    execute_process(COMMAND readelf -rW ${LIBRARY} OUTPUT_VARIABLE relocations RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "readelf cannot read the relocations of ${LIBRARY}")
    endif()
    string(REGEX MATCHALL "R_X86_64_(TPOFF|GOTTPOFF)[0-9]*[ \t]+[0-9a-f]+[ \t]*[^\n]*" initialExec "${relocations}")
    set(others "")
    foreach(relocation ${initialExec})
        if(NOT relocation MATCHES "__sancov_lowest_stack")
            list(APPEND others "${relocation}")
        endif()
    endforeach()
    if(others OR NOT initialExec)
        message(FATAL_ERROR "${LIBRARY} asks for static TLS room (initial-exec thread-local variables); "
                            "a host that loads it with dlopen again and again runs out of it")
    endif()
    message(STATUS "${LIBRARY}: static TLS only for the fuzzing instrumentation's __sancov_lowest_stack")
endif()
