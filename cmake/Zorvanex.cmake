# zq_add_layer(<target> DEPS <libs...>): one static, position-independent library from
# every .cpp in the calling folder. Headers are included by their bare name.
function(zq_add_layer target)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# zq_add_isolated_test(<name> <command...>): a ctest entry that runs with a fresh ZELQUORIN_BASE.
function(zq_add_isolated_test name)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tools/run_isolated.sh ${ARGN})
endfunction()

# zq_add_test_suite(<folder> DEPS <libs...>): one Boost.Test executable from tests/<folder>/*.cpp.
function(zq_add_test_suite folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    if(NOT sources)
        return()
    endif()
    set(target test_${folder})
    add_executable(${target} ${sources} ${CMAKE_CURRENT_SOURCE_DIR}/common/test_main.cpp)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/common)
    target_compile_definitions(${target} PRIVATE BOOST_TEST_DYN_LINK)
    # zq_foundation for the thread checks the test main switches on.
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} zq_foundation Boost::unit_test_framework)
    # Without a shared temporary folder: a test writes only into folders of its own run.
    zq_add_isolated_test(${target} --no-shared-temp $<TARGET_FILE:${target}>)
endfunction()
