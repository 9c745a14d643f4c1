#!/bin/sh
# check-dll-boundary.sh - Zirrow.tvc's boundary as the loader sees it: exactly the three
# exports, undecorated, and imports from system DLLs only.
#
#   check-dll-boundary.sh OBJDUMP DLL
set -eu
objdump=$1
dll=$2
dump=$("$objdump" -p "$dll")

exports=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' | sort | tr '\n' ' ')
if [ "$exports" != "TVC_getTvComponent TVC_getVersion TVC_init " ]; then
  echo "unexpected exports: $exports" >&2
  exit 1
fi

status=0
for name in $(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
  case $(printf '%s' "$name" | tr 'a-z' 'A-Z') in
    KERNEL32.DLL | USER32.DLL | SHELL32.DLL | COMDLG32.DLL | MSVCRT.DLL) ;;
    *) echo "unexpected import: $name" >&2; status=1 ;;
  esac
done
[ $status -eq 0 ] && echo "Zirrow.tvc: exports $exports; imports system DLLs only"
exit $status
