# Writes a manual page from a program's --help text (help2roff.awk), at build time, so the page
# cannot drift from --help. Variables: HELP_EXE (run with --help), AWK, SCRIPT (help2roff.awk),
# PROG, SUMMARY, SOURCE, OUT; KEEP and HEAD for a page that borrows sections of that help and
# puts them after its own header HEAD.
execute_process(COMMAND "${HELP_EXE}" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${HELP_EXE} --help failed: ${rc}")
endif()
file(WRITE "${OUT}.help" "${help}")
execute_process(COMMAND "${AWK}" -v "prog=${PROG}" -v "name=${SUMMARY}" -v "source=${SOURCE}" -v "keep=${KEEP}"
                        -f "${SCRIPT}" "${OUT}.help"
                OUTPUT_VARIABLE page RESULT_VARIABLE rc)
file(REMOVE "${OUT}.help")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "awk failed on the help of ${HELP_EXE}")
endif()
if(HEAD)
  file(READ "${HEAD}" head)
  set(page "${head}${page}")
endif()
file(WRITE "${OUT}" "${page}")
