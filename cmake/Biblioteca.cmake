# renovex_biblioteca(TARGET [PUBLIC deps...] [PRIVATE deps...])
# One library per source folder, made of every .cpp/.h in it. A folder that
# is named as a library must hold its sources: an empty one stops the
# configuration instead of quietly becoming a library with nothing in it.
function(renovex_biblioteca alvo)
    cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
    file(GLOB fontes CONFIGURE_DEPENDS *.cpp)
    list(FILTER fontes EXCLUDE REGEX "/main\\.cpp$")
    file(GLOB cabecalhos CONFIGURE_DEPENDS *.h)
    file(GLOB recursos CONFIGURE_DEPENDS *.qrc)
    if(NOT fontes)
        message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: the library ${alvo} has no source file")
    endif()
    add_library(${alvo} STATIC ${fontes} ${cabecalhos} ${recursos})
    target_include_directories(${alvo} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${alvo} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    set_target_properties(${alvo} PROPERTIES AUTORCC ON)
endfunction()

# renovex_ferramenta(TARGET [libs...])
# A command-line tool made of every .cpp in its folder, main.cpp included; a
# tool folder without main.cpp stops the configuration.
function(renovex_ferramenta alvo)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
        message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: the tool ${alvo} has no main.cpp")
    endif()
    file(GLOB fontes CONFIGURE_DEPENDS *.cpp)
    file(GLOB cabecalhos CONFIGURE_DEPENDS *.h)
    add_executable(${alvo} ${fontes} ${cabecalhos})
    target_include_directories(${alvo} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${alvo} PRIVATE ${ARGN})
    renovex_nota_pacote(${alvo} ${alvo} ${PROJECT_VERSION})
endfunction()
