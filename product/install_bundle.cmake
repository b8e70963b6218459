# Run by cmake --install: puts the VST 3 bundle into the user's VST 3 folder (~/.vst3 of the
# user who installs, or ZQ_VST3_DIR), with the factory data inside it beside the library
# (a real folder, no link into the build tree). An earlier install of the bundle is replaced.
# The plug-in only reads that folder: what it writes goes to the user's own folders.
# Set by the install code: ZQ_LIBRARY, ZQ_SOURCE_DATA, ZQ_FONT, ZQ_VST3_DIR (may be empty).
if(NOT ZQ_VST3_DIR)
    if(NOT DEFINED ENV{HOME} OR "$ENV{HOME}" STREQUAL "")
        message(FATAL_ERROR "HOME is not set: give the VST 3 folder with -DZQ_VST3_INSTALL_DIR=<folder>")
    endif()
    set(ZQ_VST3_DIR "$ENV{HOME}/.vst3")
endif()
set(bundle "$ENV{DESTDIR}${ZQ_VST3_DIR}/Zelquorin.vst3")
set(binary "${bundle}/Contents/x86_64-linux")
message(STATUS "Installing: ${bundle}")
file(REMOVE_RECURSE "${bundle}")
file(MAKE_DIRECTORY "${binary}")
file(COPY_FILE "${ZQ_LIBRARY}" "${binary}/Zelquorin.so")
file(CHMOD "${binary}/Zelquorin.so" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
set(SOURCE "${ZQ_SOURCE_DATA}")
set(TARGET "${binary}/Zelquorin.data")
set(FONT "${ZQ_FONT}")
include("${CMAKE_CURRENT_LIST_DIR}/install_data.cmake")
