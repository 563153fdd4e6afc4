#!/bin/sh
# Runs a Windows program under 64-bit Wine for the cross build's tests: a private prefix (made on
# first use, about half a minute) so no test touches the user's own, and Wine's debug chatter off.
# QUAVETTE_WINEPREFIX chooses the prefix; by default one per user under the temporary folder.
WINEPREFIX=${QUAVETTE_WINEPREFIX:-${TMPDIR:-/tmp}/quavette-wine-$(id -u)}
WINEDEBUG=-all
WINEARCH=win64
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX WINEDEBUG WINEARCH WINEDLLOVERRIDES

exec wine "$@"
