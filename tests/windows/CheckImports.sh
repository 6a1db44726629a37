#!/usr/bin/env bash
# Checks that a Windows program folder is complete: follows the DLL imports of its
# programs and plugins (x86_64-w64-mingw32-objdump -p) through the DLLs found in the
# folder, and fails on any import that is neither there nor a DLL of Windows itself, and
# on any DLL of the folder that nothing loads (the folder ships exactly what is needed).
#
#   CheckImports.sh FOLDER [OBJDUMP]
#
# Programs (*.exe) and plugins (*.dll in subfolders, loaded at run time) are the starting
# points; an import is looked for, as Windows does, beside the programs (in FOLDER).
set -euo pipefail
folder=${1:?usage: CheckImports.sh FOLDER [OBJDUMP]}
objdump=${2:-x86_64-w64-mingw32-objdump}
[ -d "$folder" ] || { echo "CheckImports: no folder $folder" >&2; exit 2; }

# DLLs every Windows PC has (7 and later): the system's own, never shipped.
system_dlls=" advapi32.dll authz.dll bcrypt.dll cfgmgr32.dll comctl32.dll comdlg32.dll crypt32.dll
  d2d1.dll d3d9.dll d3d11.dll d3d12.dll dbghelp.dll dwmapi.dll dwrite.dll dxgi.dll gdi32.dll
  imm32.dll iphlpapi.dll kernel32.dll mpr.dll msvcrt.dll netapi32.dll ntdll.dll ole32.dll
  oleaut32.dll opengl32.dll powrprof.dll psapi.dll rpcrt4.dll secur32.dll setupapi.dll
  shcore.dll shell32.dll shlwapi.dll user32.dll userenv.dll uxtheme.dll version.dll
  winmm.dll winspool.drv ws2_32.dll wtsapi32.dll"
system_dlls=" $(printf '%s ' $system_dlls)"

declare -A shipped=()   # lower-case name -> file in FOLDER
while IFS= read -r -d '' file; do
  name=$(basename "$file"); shipped[${name,,}]=$file
done < <(find "$folder" -maxdepth 1 -type f -iname '*.dll' -print0)

queue=()
while IFS= read -r -d '' file; do queue+=("$file"); done \
  < <(find "$folder" -maxdepth 1 -type f -iname '*.exe' -print0; find "$folder" -mindepth 2 -type f -iname '*.dll' -print0)
[ ${#queue[@]} -gt 0 ] || { echo "CheckImports: no program in $folder" >&2; exit 2; }

declare -A seen=() used=()
missing=0
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}; queue=("${queue[@]:1}")
  [ -z "${seen[$file]:-}" ] || continue
  seen[$file]=1
  imports=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r') \
    || { echo "CheckImports: cannot read $file" >&2; exit 2; }
  for dll in $imports; do
    lower=${dll,,}
    if [ -n "${shipped[$lower]:-}" ]; then
      used[$lower]=1; queue+=("${shipped[$lower]}")
    elif [[ $lower == api-ms-win-* || $lower == ext-ms-win-* || $system_dlls == *" $lower "* ]]; then
      :
    else
      echo "missing: $dll (imported by ${file#"$folder"/})"
      missing=1
    fi
  done
done

for dll in "${!shipped[@]}"; do
  [ -n "${used[$dll]:-}" ] || { echo "unused: $(basename "${shipped[$dll]}") (nothing in the folder imports it)"; missing=1; }
done
echo "programs and plugins checked: ${#seen[@]}; DLLs of the folder: $(printf '%s\n' "${!used[@]}" | sort | tr '\n' ' ')"
exit $missing
