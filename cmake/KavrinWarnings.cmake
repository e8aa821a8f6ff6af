# Warnings for the project's own targets; KAVRIN_WERROR (CI) makes them errors.
option(KAVRIN_WERROR "Treat warnings in the project's own sources as errors" OFF)
function(kavrin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KAVRIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
