# tarsel_target_forms(<target> <form>...)
#
# Compiles the named designer forms of forms/ (without the .ui) into ui_<form>.h beside the
# target's build files. CMake's AUTOUIC writes those headers inside the target's autogen step,
# which does not name them as its outputs: Ninja, having decided what to compile before that step
# ran, compiled nothing that includes an edited form until a second build. Here each header is
# the declared output of its own uic command, so Make and Ninja alike recompile what includes it
# in the same build.
function(tarsel_target_forms target)
    set(forms)
    foreach(form IN LISTS ARGN)
        list(APPEND forms ${PROJECT_SOURCE_DIR}/forms/${form}.ui)
    endforeach()
    # A tree that AUTOUIC built keeps its copy of each header in the autogen folder, which comes
    # first on the include path: left there, it would hide every later edit of the form.
    file(GLOB stale ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/include*/ui_*.h)
    if(stale)
        file(REMOVE ${stale})
    endif()
    qt5_wrap_ui(headers ${forms})
    target_sources(${target} PRIVATE ${headers})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
