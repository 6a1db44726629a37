#!/bin/sh
# makensis making a 64-bit installer. CPack cannot pass a script command with a blank in
# it (each of its extra arguments is split at blanks), so it runs this instead.
exec makensis "-XTarget amd64-unicode" "$@"
