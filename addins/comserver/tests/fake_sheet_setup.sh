#!/bin/sh
# Stands in for VxSheetSetup in the office test ("--grid FILE --out FILE"): does what the file
# $VX_FAKE_SETUP_MODE names, and keeps the grid it was given beside that file.
mode=$(cat "$VX_FAKE_SETUP_MODE")
cp "$2" "$VX_FAKE_SETUP_MODE.grid"
case "$mode" in
ok) printf '%s' '[B:City]' > "$4"; exit 0 ;;
cancel) exit 1 ;;
killed) kill -9 $$ ;;
esac
exit 2
