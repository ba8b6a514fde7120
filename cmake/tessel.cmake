# The engine is one source tree built in two states: "csg" (the later one,
# linked into tesselcsg) and "bsp" (the earlier, checked one, in tesselbsp).
# Every engine folder is an OBJECT library per state, so that the static
# console registrars in files nothing references are still linked in.

set(TESSEL_STATES csg bsp)
set(TESSEL_ENGINE_LIBS "" CACHE INTERNAL "engine libraries in link order")

function(tessel_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

function(tessel_state_defs target state)
    if(state STREQUAL "bsp")
        target_compile_definitions(${target} PUBLIC TESSEL_BSP=1 TESSEL_CSG=0 ZR_CHECKED=1)
    else()
        if(TESSEL_CHECKS)
            set(checked 1)
        else()
            set(checked 0)
        endif()
        target_compile_definitions(${target} PUBLIC TESSEL_BSP=0 TESSEL_CSG=1 ZR_CHECKED=${checked})
    endif()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    if(TESSEL_SANITIZE)
        target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-sanitize-recover=all
                                                -fno-omit-frame-pointer)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    endif()
endfunction()

# tessel_engine_library(name SOURCES a.cpp ... [DEPS other ...] [LIBS system libs ...])
function(tessel_engine_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LIBS" ${ARGN})
    foreach(state ${TESSEL_STATES})
        set(t ${name}_${state})
        add_library(${t} OBJECT ${ARG_SOURCES})
        tessel_state_defs(${t} ${state})
        tessel_warnings(${t})
        foreach(dep ${ARG_DEPS})
            target_link_libraries(${t} PUBLIC ${dep}_${state})
        endforeach()
        if(ARG_LIBS)
            target_link_libraries(${t} PUBLIC ${ARG_LIBS})
        endif()
    endforeach()
    set(TESSEL_ENGINE_LIBS ${TESSEL_ENGINE_LIBS} ${name} CACHE INTERNAL "")
endfunction()

# Links every engine library of one state into an executable, objects and all;
# with library names after the state, only those (in link order).
function(tessel_link_engine target state)
    tessel_state_defs(${target} ${state})
    tessel_warnings(${target})
    set(libs ${ARGN})
    if(NOT libs)
        set(libs ${TESSEL_ENGINE_LIBS})
    endif()
    foreach(lib ${libs})
        target_link_libraries(${target} PRIVATE ${lib}_${state})
    endforeach()
endfunction()

# tessel_engine_link(name lib ...): system libraries an engine library needs
# besides those its tessel_engine_library call names.
function(tessel_engine_link name)
    foreach(state ${TESSEL_STATES})
        target_link_libraries(${name}_${state} PUBLIC ${ARGN})
    endforeach()
endfunction()
