# renovex_nota_pacote(TARGET NAME VERSION)
# Writes the ELF package-metadata note (.note.package: owner "FDO", type
# 0xcafe1a7e, JSON descriptor) into an executable, so that VersaoArquivo reads
# its version just as it reads a PE version resource.
function(renovex_nota_pacote alvo nome versao)
    string(HEX "{\"type\":\"deb\",\"name\":\"${nome}\",\"version\":\"${versao}\"}" hex)
    string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
    set(RENOVEX_NOTA_BYTES "${bytes}0x00")
    set(fonte ${CMAKE_CURRENT_BINARY_DIR}/${alvo}_nota_pacote.cpp)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/NotaPacote.cpp.in ${fonte} @ONLY)
    target_sources(${alvo} PRIVATE ${fonte})
endfunction()
