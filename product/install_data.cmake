# cmake -DSOURCE=<authored data> -DTARGET=<data folder> [-DFONT=<fallback font>] -P install_data.cmake
# Lays out the product's data folder: every folder the plug-in reads, the authored content
# copied over (only files that differ), and the fallback font in the fonts folder. Other files
# in the folder stay. The plug-in only reads this folder.
foreach(folder Data/Scripts Data/Images Data/Fonts Presets/Zelquorin Modules NKS/Zelquorin Tunefiles)
    file(MAKE_DIRECTORY ${TARGET}/${folder})
endforeach()
file(GLOB_RECURSE authored RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(item ${authored})
    get_filename_component(sub ${item} DIRECTORY)
    file(MAKE_DIRECTORY ${TARGET}/${sub})
    execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SOURCE}/${item} ${TARGET}/${item})
endforeach()
if(FONT AND EXISTS ${FONT})
    execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${FONT} ${TARGET}/Data/Fonts/)
endif()
