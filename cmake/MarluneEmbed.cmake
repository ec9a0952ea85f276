# Embeds a committed data file into a target as a C++ byte array.
#
#   marlune_embed_file(<target> <file> <namespace>)
#
# defines, inside namespace <namespace>:
#   extern const unsigned char data[];   // the file's bytes
#   extern const size_t size;            // their number
# The source is regenerated whenever the data file changes.

set(MARLUNE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake)

function(marlune_embed_file target file ns)
  get_filename_component(base ${file} NAME)
  string(MAKE_C_IDENTIFIER "${base}" ident)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embed_${ident}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DNAMESPACE=${ns} -P ${MARLUNE_EMBED_SCRIPT}
    DEPENDS ${file} ${MARLUNE_EMBED_SCRIPT}
    COMMENT "Embedding ${base}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
