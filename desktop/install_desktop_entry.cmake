# Run by `cmake --install`: writes the menu entry with Exec and TryExec naming the program where
# it is being installed, so every --prefix gives an entry that starts the right copy, with the
# settings of that copy. Expects QUAVETTE_DESKTOP_TEMPLATE and
# QUAVETTE_DESKTOP_OUT to be set by the install code before it.
set(program "${CMAKE_INSTALL_PREFIX}/bin/quavette")

# Exec: the path as one quoted argument (with '"', '`', '$' and '\' escaped inside the quotes),
# then the escapes every string value gets, which double each backslash once more.
string(REPLACE "\\" "\\\\" quoted "${program}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
string(REPLACE "\\" "\\\\" QUAVETTE_EXEC "\"${quoted}\"")
# TryExec is a plain string value.
string(REPLACE "\\" "\\\\" QUAVETTE_TRYEXEC "${program}")

configure_file("${QUAVETTE_DESKTOP_TEMPLATE}" "${QUAVETTE_DESKTOP_OUT}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${QUAVETTE_DESKTOP_OUT}")
