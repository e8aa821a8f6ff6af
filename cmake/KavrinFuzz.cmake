# libFuzzer targets outside the library (preset "fuzz", clang): each one compiles the sources
# it reads with the fuzzer's instrumentation, so coverage guides it into them.
set(KAVRIN_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
  -fno-omit-frame-pointer -g)
function(kavrin_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  kavrin_warnings(${name})
  target_compile_options(${name} PRIVATE ${KAVRIN_FUZZ_FLAGS})
  target_link_libraries(${name} PRIVATE kavrin_source_root ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()
