# renovex_teste(NAME LABEL label SOURCES ... LIBS ... [ARGS ...] [ENV ...])
# One GoogleTest executable per test unit; every case becomes a CTest test
# carrying the label of the folder it tests. Each case runs in its own
# process with the offscreen Qt platform and a private sandbox (see
# tests/support/TestMain.cpp). ARGS are given to every case after the test
# filter, for units that read the program's own command line; ENV (NAME=value)
# goes into the environment of the unit's every case.
function(renovex_teste nome)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS;ARGS;ENV" ${ARGN})
    add_executable(${nome} ${ARG_SOURCES})
    target_link_libraries(${nome} PRIVATE renovex_test_support ${ARG_LIBS})
    # Test programs carry the package note too, so tests can read a real one.
    renovex_nota_pacote(${nome} ${nome} ${PROJECT_VERSION})
    target_compile_definitions(${nome} PRIVATE RENOVEX_VERSAO_PROJETO="${PROJECT_VERSION}")
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    # The environment goes in front of the program through env: the
    # discovery runs it too (it needs a Qt platform without a display), and a
    # list handed to gtest_discover_tests as a property loses its separators.
    set(ambiente env QT_QPA_PLATFORM=offscreen RENOVEX_BIN_DIR=${CMAKE_BINARY_DIR}/bin
        RENOVEX_SCREENS_DIR=${CMAKE_BINARY_DIR}/screens ${ARG_ENV})
    set_target_properties(${nome} PROPERTIES CROSSCOMPILING_EMULATOR "${ambiente}")
    gtest_discover_tests(${nome}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        EXTRA_ARGS ${ARG_ARGS}
        PROPERTIES
            LABELS ${ARG_LABEL}
            TIMEOUT ${ARG_TIMEOUT})
endfunction()
