# cmake -DPROGRAMA=FILE -DPASTA=FOLDER -DREADELF=... -DOBJCOPY=... -P SeparaSimbolos.cmake
# Copies the debug information of PROGRAMA to FOLDER/.build-id/xx/rest.debug,
# named by its build id as gdb looks it up under /usr/lib/debug; what an
# earlier build of the program left in FOLDER goes, so no stale file is
# packaged beside the current one.
execute_process(COMMAND ${READELF} -n ${PROGRAMA} OUTPUT_VARIABLE notas COMMAND_ERROR_IS_FATAL ANY)
if(NOT notas MATCHES "Build ID: ([0-9a-f]+)")
    message(FATAL_ERROR "${PROGRAMA} has no build id")
endif()
string(SUBSTRING ${CMAKE_MATCH_1} 0 2 inicio)
string(SUBSTRING ${CMAKE_MATCH_1} 2 -1 resto)
file(REMOVE_RECURSE ${PASTA})
file(MAKE_DIRECTORY ${PASTA}/.build-id/${inicio})
execute_process(COMMAND ${OBJCOPY} --only-keep-debug --compress-debug-sections ${PROGRAMA}
                        ${PASTA}/.build-id/${inicio}/${resto}.debug
                COMMAND_ERROR_IS_FATAL ANY)
