#!/bin/sh
# Doxygen's input filter for the public headers. A header with doc comments of its own
# (/** ... */) is read as it stands. In the others a plain comment above a declaration
# becomes its doc comment (// to ///, /* to /**), a trailing one documents the member
# before it (///<), and the comment at the top becomes the file's own.
if grep -q '/\*\*' "$1"; then
    cat "$1"
    exit 0
fi
awk '
NR == 1 && /^\/\// { sub(/^\/\//, "/// @file\n///"); print; top = 1; next }
NR == 1 && /^\/\*/ { sub(/^\/\*/, "/** @file\n"); print; next }
top && /^\/\// { sub(/^\/\//, "///"); print; next }
{ top = 0 }
/^[ \t]*\/\/([^\/]|$)/ { sub(/\/\//, "///"); print; next }
/^[ \t]*\/\*([^*]|$)/ { sub(/\/\*/, "/**"); print; next }
/[;,{][ \t]*\/\/([^\/]|$)/ { sub(/\/\/ ?/, "///< "); print; next }
{ print }
' "$1"
