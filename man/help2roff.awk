# Turns a program's --help text into a manual page, so the page says what --help says.
# The text's shape: "Usage: PROG ARGS" first, a description, then sections that each start
# with a "Heading:" line at the margin; in the "Options:" section an option line starts with
# two spaces and a dash, its explanation after two or more spaces, continuation lines indented.
# Variables: prog, name (the one-line summary), source ("Quavette 1.0"), and keep: when set,
# only the sections whose heading it names (upper case, "|" between) are printed, without the
# page's header (for a page that borrows a section of another program's help).
function esc(s) {
    gsub(/\\/, "\\e", s)
    gsub(/-/, "\\-", s)
    return s
}
function out(s) {
    if (!printing) return
    s = esc(s)
    if (s ~ /^[.']/) s = "\\&" s
    print s
}
function heading(h) {
    printing = keep == "" || index("|" keep "|", "|" h "|") > 0
    if (printing) print ".SH " h
    gap = 0
}
BEGIN { printing = keep == "" }
NR == 1 && /^Usage: / {
    args = substr($0, 8)
    sub(/^[^ ]+ */, "", args)
    if (printing) {
        print ".TH \"" toupper(esc(prog)) "\" 1 \"\" \"" source "\" \"User Commands\""
        print ".SH NAME"
        print esc(prog) " \\- " esc(name)
        print ".SH SYNOPSIS"
        print ".B " esc(prog)
        out(args)
    }
    heading("DESCRIPTION")
    if (keep != "") printing = 0
    next
}
/^This copy uses: / { next }
/^$/ { gap = 1; next }
/^[A-Z][A-Za-z ]*:$/ { heading(toupper(substr($0, 1, length($0) - 1))); next }
/^  -/ {
    s = substr($0, 3)
    if (match(s, /  +/)) { option = substr(s, 1, RSTART - 1); text = substr(s, RSTART + RLENGTH) }
    else { option = s; text = "" }
    flag = option; rest = ""
    if (match(option, / /)) { flag = substr(option, 1, RSTART - 1); rest = substr(option, RSTART + 1) }
    if (printing) {
        print ".TP"
        print "\\fB" esc(flag) "\\fR" (rest == "" ? "" : " \\fI" esc(rest) "\\fR")
    }
    out(text)
    gap = 0
    next
}
{
    if (gap && printing) print ".PP"
    gap = 0
    s = $0
    sub(/^ +/, "", s)
    out(s)
}
