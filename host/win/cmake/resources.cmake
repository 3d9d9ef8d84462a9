# cv_add_resources(target script)
#
# Compiles a UTF-8 resource script (string tables, custom resources,
# bitmaps, dialog and menu templates) into a C++ file holding the module's
# resource table, and adds that file to the target. The target must link
# cvwin. Use from any folder:
#
#   include(${CMAKE_SOURCE_DIR}/host/win/cmake/resources.cmake)
#   cv_add_resources(mytarget src/mytarget.rc)
#
# Files the script names (FILE "...", BITMAP "...") are dependencies too.

include_guard(GLOBAL)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(CV_RC_TOOL ${CMAKE_CURRENT_LIST_DIR}/../tools/cvrc.py CACHE INTERNAL "resource compiler")

function(cv_add_resources target script)
  get_filename_component(abs ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(stem ${abs} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/cvrc/${target}_${stem}_res.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${Python3_EXECUTABLE} ${CV_RC_TOOL} ${abs} -o ${out} --depfile ${out}.d
    DEPENDS ${abs} ${CV_RC_TOOL}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${script}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
