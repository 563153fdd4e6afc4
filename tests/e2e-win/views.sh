#!/usr/bin/env bash
# The Win32 view kit's tests (tests/win32/test_win32_views.cpp) in a Wine session on a real X
# display: their windows must paint for the check list to ask its model for rows.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
: "${QUAVETTE_WIN_VIEWS_TEST:?QUAVETTE_WIN_VIEWS_TEST must name the built test_win32_views.exe}"
e2e_begin
cp "$QUAVETTE_WIN_VIEWS_TEST" "$T/app/test_win32_views.exe"
(cd "$T/app" && wine test_win32_views.exe) </dev/null || fail "the view kit's tests failed"
say "passed"
