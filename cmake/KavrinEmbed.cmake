# kavrin_embed(<target> BASE <dir> FILES <relative paths...>)
# Builds an OBJECT library whose objects carry the files' bytes (assembler .incbin) and
# register them under their relative path with platform/embedded.h. Link it into the
# executable that needs the resources; objects of an OBJECT library are always linked.
function(kavrin_embed target)
  cmake_parse_arguments(E "" "BASE" "FILES" ${ARGN})
  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_embed)
  file(MAKE_DIRECTORY ${gen_dir})
  set(sources)
  set(i 0)
  foreach(rel IN LISTS E_FILES)
    if(IS_ABSOLUTE "${E_BASE}")
      set(abs ${E_BASE}/${rel})
    else()
      set(abs ${CMAKE_CURRENT_SOURCE_DIR}/${E_BASE}/${rel})
    endif()
    set(sym kavrin_res_${target}_${i})
    set(out ${gen_dir}/res_${i}.cpp)
    set(content "// generated from ${rel}\n#include \"platform/embedded.h\"\n"
      "extern \"C\" const unsigned char ${sym}_begin[];\n"
      "extern \"C\" const unsigned char ${sym}_end[];\n"
      "__asm__(\".section .rodata\\n.balign 16\\n.global ${sym}_begin\\n${sym}_begin:\\n.incbin \\\"${abs}\\\"\\n.global ${sym}_end\\n${sym}_end:\\n.byte 0\\n.previous\\n\");\n"
      "static kavrin::EmbeddedRegistration reg_${i}(\"${rel}\", ${sym}_begin, ${sym}_end);\n")
    file(CONFIGURE OUTPUT ${out} CONTENT "${content}")
    set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS ${abs})
    list(APPEND sources ${out})
    math(EXPR i "${i} + 1")
  endforeach()
  add_library(${target} OBJECT ${sources})
  target_link_libraries(${target} PUBLIC kavrin_platform_base)
endfunction()
