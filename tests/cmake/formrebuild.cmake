# For each generator: the fixture built as the project took its forms before (AUTOUIC), then taken
# over by the project's form rule with its form edited, then edited once more; after each edit one
# build, and the program must show the form's new text.

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(failed)
        message(FATAL_ERROR "${ARGN}\n${out}")
    endif()
endfunction()

function(expect_shown tree text step)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${tree}/showform
                    RESULT_VARIABLE failed OUTPUT_VARIABLE shown ERROR_QUIET)
    string(STRIP "${shown}" shown)
    if(failed OR NOT shown STREQUAL text)
        message(FATAL_ERROR "${step}: the program shows \"${shown}\", the form says \"${text}\"")
    endif()
endfunction()

function(edit_form form from to)
    file(READ ${form} content)
    string(REPLACE ">${from}<" ">${to}<" content "${content}")
    file(WRITE ${form} "${content}")
endfunction()

foreach(generator IN ITEMS "Ninja" "Unix Makefiles")
    string(MAKE_C_IDENTIFIER "${generator}" name)
    set(source ${WORK}/${name}/source)
    set(tree ${WORK}/${name}/build)
    set(form ${source}/forms/shown.ui)
    file(REMOVE_RECURSE ${WORK}/${name})
    file(COPY ${FIXTURE}/ DESTINATION ${source})

    run(${CMAKE_COMMAND} -S ${source} -B ${tree} -G ${generator} -DTARSEL_FORMS_MODULE=${FORMS_MODULE}
        -DFIXTURE_AUTOUIC=ON)
    run(${CMAKE_COMMAND} --build ${tree})
    expect_shown(${tree} "one" "${generator}, built by AUTOUIC")

    edit_form(${form} "one" "two")
    run(${CMAKE_COMMAND} -S ${source} -B ${tree} -DFIXTURE_AUTOUIC=OFF)
    run(${CMAKE_COMMAND} --build ${tree})
    expect_shown(${tree} "two" "${generator}, the same tree taken over by the form rule")

    edit_form(${form} "two" "three")
    run(${CMAKE_COMMAND} --build ${tree})
    expect_shown(${tree} "three" "${generator}, the first build after an edit")
endforeach()
