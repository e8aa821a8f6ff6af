# Writes the manual page of kavrin-cli from the program's own help, so that the page and the
# options never disagree. Run as: cmake -DCLI=<kavrin-cli> -DOUT=<file.1> -DVERSION=<x.y.z>
# -DDATE=<YYYY-MM-DD> -P KavrinManPage.cmake

# roff treats a backslash as an escape and a leading dot or quote as a request.
function(roff_text in out)
  string(REPLACE "\\" "\\e" t "${in}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" t "${t}")
  set(${out} "${t}" PARENT_SCOPE)
endfunction()

function(help_of out)
  execute_process(COMMAND ${CLI} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE rc
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${CLI} ${ARGN} --help failed: ${rc}")
  endif()
  # The usage line names the program by the path it was started with.
  string(REGEX REPLACE "Usage: [^ \n]*kavrin-cli" "Usage: kavrin-cli" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

help_of(main)
string(REGEX MATCH "Subcommands:\n.*" sub_block "${main}")
string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" sub_lines "${sub_block}")
set(subcommands)
foreach(l IN LISTS sub_lines)
  string(STRIP "${l}" name)
  list(APPEND subcommands ${name})
endforeach()
if(NOT subcommands)
  message(FATAL_ERROR "no subcommands in the help of ${CLI}")
endif()
string(REGEX MATCH "^[^\n]*" summary "${main}")

set(page ".TH KAVRIN-CLI 1 \"${DATE}\" \"kavrin ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\nkavrin-cli \\- recorder card tools without a window\n")
string(APPEND page ".SH SYNOPSIS\n.B kavrin-cli\n[\\fIOPTIONS\\fR] \\fISUBCOMMAND\\fR [\\fIARGS\\fR]\n")
roff_text("${summary}" summary)
string(APPEND page ".SH DESCRIPTION\n${summary}.\n")
# The first line of the help is the summary above.
string(REGEX REPLACE "^[^\n]*\n" "" main "${main}")
roff_text("${main}" main_roff)
string(APPEND page ".PP\n.nf\n${main_roff}\n.fi\n.SH SUBCOMMANDS\n")
foreach(sub IN LISTS subcommands)
  help_of(text ${sub})
  roff_text("${text}" text)
  string(APPEND page ".SS ${sub}\n.nf\n${text}\n.fi\n")
endforeach()
string(APPEND page ".SH EXIT STATUS\n0 on success; non-zero when a subcommand failed or its arguments were wrong.\n")
string(APPEND page ".SH SEE ALSO\n.BR kavrin (1)\n")
file(WRITE ${OUT} "${page}")
