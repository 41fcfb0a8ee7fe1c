#!/usr/bin/env bash
# Tries Tarvok's Windows installer under Wine, as a user would, and prints one line per check:
#
#   scripts/check-package-windows.sh BUILD_DIR
#
# It builds nothing: BUILD_DIR holds tarvok-setup-<version>.exe (scripts/package-windows.sh).
# In a fresh Wine prefix of its own it installs silently (/S; Wine's user is an administrator,
# so the install is for all users: Program Files and HKLM), checks the files, the Start menu
# shortcut and the registry keys (reg query), round-trips a file in both formats with the
# installed tarvok-cli.exe, starts the installed tarvok.exe (offscreen) and hands it a file
# from a second start. The programs run with the environment of a user's desktop session, its
# XDG_RUNTIME_DIR included (a private one is made when the caller has none).
# Then it uninstalls twice, as the README tells: a script's silent uninstall, waited for with
# _?= and followed by removing uninstall.exe and the folder, must leave the user's own settings
# (what the window wrote under HKCU\Software\Tarvok and its private folder); after a second
# install, Apps & features' silent uninstall (QuietUninstallString) with /REMOVESETTINGS must
# leave no file and no key of Tarvok at all, under HKLM or HKCU, and Qt's shared file-dialog
# key untouched. Exits non-zero when any check failed; its Wine server is stopped and its prefix
# deleted at the end either way.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: check-package-windows.sh BUILD_DIR" >&2
  exit 2
fi
build=$(realpath "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^!define TARVOK_VERSION "\(.*\)"$/\1/p' "$build/windows/version.nsh" 2>/dev/null || true)
installer=$build/tarvok-setup-$version.exe
if [ -z "$version" ] || [ ! -f "$installer" ]; then
  echo "check-package-windows: no installer in $build: run scripts/package-windows.sh $1 first" >&2
  exit 2
fi

wine=${TARVOK_WINE:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvok-check-windows.XXXXXX")
prefix=$work/prefix
# A program that hangs (a window nobody closes) must not hold CI: each one gets this long.
limit=${TARVOK_WINE_TIMEOUT:-120}
# A desktop session gives each user a private runtime folder, which Wine hands on to Windows
# programs as it is; one is made here for a caller without a session (CI, a root shell).
own_runtime=false
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$work/runtime
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  own_runtime=true
fi

wine_run() {
  timeout "$limit" "$top/scripts/wine-run.sh" --prefix "$prefix" "$@"
}
# Ends the prefix's server and waits until it has, so that the registry is saved to its files
# and no later program meets a server on its way out.
wine_wait() {
  WINEPREFIX=$prefix timeout "$limit" "$wineserver" --wait || true
}
cleanup() {
  WINEPREFIX=$prefix "$wineserver" --kill >/dev/null 2>&1 || true
  wine_wait
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
pass() { echo "ok   $1"; }
fail() {
  echo "FAIL $1${2:+: $2}"
  failures=$((failures + 1))
}

dir_unix=$prefix/drive_c/Program\ Files/Tarvok
dir_win='C:\Program Files\Tarvok'
shortcut_unix=$prefix/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Tarvok.lnk
classes='Software\Classes'
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvok'
encrypt_verb="$classes\\*\\shell\\Tarvok.Encrypt"
decrypt_verb="$classes\\Tarvok.Archive\\shell\\Tarvok.Decrypt"
window_command="\"$dir_win\\tarvok.exe\" \"%1\""
installed_files=(tarvok.exe tarvok-cli.exe tvk-document.ico README.md uninstall.exe)
# Every key the installer writes, and the values that matter: KEY|NAME|VALUE ("" names the
# key's default value).
expected_values=(
  "$classes\\.tvk||Tarvok.Archive"
  "$classes\\Tarvok.Archive\\DefaultIcon||$dir_win\\tvk-document.ico"
  "$classes\\Tarvok.Archive\\shell\\open|MultiSelectModel|Player"
  "$classes\\Tarvok.Archive\\shell\\open\\command||$window_command"
  "$decrypt_verb|MUIVerb|Decrypt with Tarvok"
  "$decrypt_verb|MultiSelectModel|Player"
  "$decrypt_verb\\command||$window_command"
  "$encrypt_verb|MUIVerb|Encrypt with Tarvok"
  "$encrypt_verb|AppliesTo|NOT System.FileExtension:=.tvk"
  "$encrypt_verb|MultiSelectModel|Player"
  "$encrypt_verb\\command||$window_command"
  "$uninstall_key|DisplayName|Tarvok"
  "$uninstall_key|DisplayVersion|$version"
  "$uninstall_key|Publisher|Tarvok"
  "$uninstall_key|DisplayIcon|$dir_win\\tarvok.exe,0"
  "$uninstall_key|UninstallString|\"$dir_win\\uninstall.exe\""
  "$uninstall_key|QuietUninstallString|\"$dir_win\\uninstall.exe\" /S"
  "$uninstall_key|NoModify|0x1"
  "$uninstall_key|NoRepair|0x1"
)
our_keys=("$classes\\.tvk" "$classes\\Tarvok.Archive" "$encrypt_verb" "$uninstall_key")

# The value NAME (empty: the default one) of KEY as reg.exe prints it; fails when absent.
reg_value() {
  local key=$1 name=$2 option=(/ve)
  if [ -n "$name" ]; then
    option=(/v "$name")
  fi
  wine_run reg query "$key" "${option[@]}" 2>/dev/null | tr -d '\r' |
    awk -F '    ' -v name="${name:-(Default)}" '$2 == name { print $4; found = 1 } END { exit !found }'
}
key_exists() {
  wine_run reg query "$1" >/dev/null 2>&1
}

check_installed_files() {
  local f
  for f in "${installed_files[@]}"; do
    if [ -f "$dir_unix/$f" ]; then pass "installed: $f"; else fail "installed: $f" "missing"; fi
  done
  if [ -f "$shortcut_unix" ]; then pass "Start menu shortcut"; else fail "Start menu shortcut" "missing"; fi
}

check_installed_keys() {
  local entry key name want got
  for entry in "${expected_values[@]}"; do
    IFS='|' read -r key name want <<<"$entry"
    got=$(reg_value "HKLM\\$key" "$name" || echo "<absent>")
    if [ "$got" = "$want" ]; then
      pass "HKLM\\$key ${name:-(Default)}"
    else
      fail "HKLM\\$key ${name:-(Default)}" "'$got', expected '$want'"
    fi
  done
  # Apps & features shows the size in KiB: at least that of the programs installed.
  local size kib
  size=$(reg_value "HKLM\\$uninstall_key" EstimatedSize || echo 0)
  kib=$(du -sk "$dir_unix" | cut -f1)
  if [ $((size)) -gt 0 ] && [ $((size)) -le "$kib" ] && [ $((size)) -ge $((kib * 9 / 10)) ]; then
    pass "EstimatedSize $((size)) KiB"
  else
    fail "EstimatedSize" "$((size)) KiB for $kib KiB installed"
  fi
  if key_exists "HKCU\\$uninstall_key"; then
    fail "nothing under HKCU for an install for all users" "HKCU\\$uninstall_key"
  else
    pass "nothing under HKCU for an install for all users"
  fi
}

# Encrypts and decrypts a file with the installed tarvok-cli.exe in FORMAT (1 or 2).
check_round_trip() {
  local format=$1 data=$work/data$1 cli="$dir_win\\tarvok-cli.exe"
  mkdir -p "$data/out" "$data/back"
  head -c 70000 /dev/urandom >"$data/sample.bin"
  printf 'line one\r\nline two\r\n' >>"$data/sample.bin"
  printf 'a password 1' >"$work/password"
  if wine_run "$cli" encrypt -q --format "$format" --password-file "Z:$work/password" \
    --dest "Z:$data/out" "Z:$data/sample.bin" >"$work/log" 2>&1 &&
    wine_run "$cli" decrypt -q --password-file "Z:$work/password" --dest "Z:$data/back" \
      "Z:$(find "$data/out" -name '*.tvk' -print -quit)" >>"$work/log" 2>&1 &&
    cmp -s "$data/sample.bin" "$data/back/[Decrypted]sample.bin"; then
    pass "tarvok-cli.exe round trip, format $format"
  else
    fail "tarvok-cli.exe round trip, format $format" "$(tr '\r\n' '  ' <"$work/log")"
  fi
}

# Runs the installed window's program offscreen. Wine passes no QT_* variable on; WINE-prefixed
# ones reach the program without the prefix. Everything else is the user's environment.
window() {
  WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR=Z:/usr/share/fonts/truetype/dejavu \
    WINEQT_COMMAND_LINE_PARSER_NO_GUI_MESSAGE_BOXES=1 \
    wine_run "$dir_win\\tarvok.exe" -platform offscreen "$@"
}

# --version is answered without a window. (Wine gives a program of the Windows subsystem no
# standard output to print to, so only its status is seen.)
check_window_version() {
  if window --version >"$work/log" 2>&1; then
    pass "tarvok.exe --version ends with status 0"
  else
    fail "tarvok.exe --version ends with status 0" "status $?: $(tr '\r\n' '  ' <"$work/log")"
  fi
}

# The window has no option that opens it and closes it again by itself: it is started, and once
# it holds its lock a second start, as Explorer makes for each further selected file, must hand
# its file over and end at once. The window is then ended as Task Manager would.
check_window_runs() {
  local first lock deadline=$((SECONDS + limit))
  window >"$work/window.log" 2>&1 &
  first=$!
  while :; do
    lock=$(find "$prefix/drive_c/users" -path '*/tarvok-instance/*tarvok.lock' -print -quit)
    if [ -n "$lock" ] || ! kill -0 "$first" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      break
    fi
    sleep 0.2
  done
  if [ -z "$lock" ] || ! kill -0 "$first" 2>/dev/null; then
    fail "tarvok.exe opens its window" "no lock taken: $(tr '\r\n' '  ' <"$work/window.log")"
  else
    pass "tarvok.exe opens its window"
    # A Windows program keeps to the profile; a Unix path from Wine is no place for it.
    if $own_runtime && [ -n "$(find "$XDG_RUNTIME_DIR" -iname '*tarvok*' -print -quit)" ]; then
      fail "nothing of the window in XDG_RUNTIME_DIR" "$(find "$XDG_RUNTIME_DIR" -mindepth 1 -printf '%P ')"
    elif $own_runtime; then
      pass "nothing of the window in XDG_RUNTIME_DIR"
    fi
    if window "Z:$work/data1/sample.bin" >"$work/log" 2>&1 && kill -0 "$first" 2>/dev/null; then
      pass "a second tarvok.exe hands its file over and ends"
    else
      fail "a second tarvok.exe hands its file over and ends" "$(tr '\r\n' '  ' <"$work/log")"
    fi
  fi
  wine_run taskkill /F /IM tarvok.exe >/dev/null 2>&1 || true
  if wait "$first"; then :; fi
}

settings_key='HKCU\Software\Tarvok'
qt_dialog_key='HKCU\Software\QtProject\OrganizationDefaults\FileDialog'
# The window's private folder in the user's cache (Qt's GenericCacheLocation).
private_folder() {
  find "$prefix/drive_c/users" -path '*/AppData/Local/cache/tarvok-instance' -print -quit
}

# What the window writes for the user besides its private folder: the format the EnCrypt dialog
# keeps, and the state every Qt file dialog keeps in a key all Qt programs share.
write_user_settings() {
  wine_run reg add "$settings_key\Tarvok\encrypt" /v format /t REG_DWORD /d 2 /f >/dev/null 2>&1
  wine_run reg add "$qt_dialog_key" /v lastVisited /d 'file:///C:/users' /f >/dev/null 2>&1
}

# As a script does it, per the README: _?= runs the uninstaller in place and returns when it is
# done, leaving uninstall.exe and the folder for the script to delete.
uninstall_from_script() {
  # _?= takes the rest of the command line as it stands, spaces and all, never quoted: Wine
  # quotes an argument holding a space, so the folder goes in as its space-separated words.
  local in_place
  read -r -a in_place <<<"_?=$dir_win"
  if wine_run "$dir_win\\uninstall.exe" /S "${in_place[@]}"; then
    pass "silent uninstall with _?="
  else
    fail "silent uninstall with _?=" "status $?"
  fi
  local left
  left=$(find "$dir_unix" -mindepth 1 -printf '%P ' 2>/dev/null)
  if [ "$left" = "uninstall.exe " ]; then
    pass "only uninstall.exe left once it returns"
  else
    fail "only uninstall.exe left once it returns" "'$left'"
  fi
  if key_exists "HKLM\\$uninstall_key"; then
    fail "Apps & features entry gone once it returns" "still there"
  else
    pass "Apps & features entry gone once it returns"
  fi
  wine_run cmd /c del "$dir_win\\uninstall.exe" >/dev/null 2>&1 || true
  wine_run cmd /c rmdir "$dir_win" >/dev/null 2>&1 || true
}

check_settings_kept() {
  if key_exists "$settings_key\\Tarvok\\encrypt"; then
    pass "a silent uninstall keeps $settings_key"
  else
    fail "a silent uninstall keeps $settings_key" "gone"
  fi
  if [ -n "$(private_folder)" ]; then
    pass "a silent uninstall keeps the window's private folder"
  else
    fail "a silent uninstall keeps the window's private folder" "gone"
  fi
}

# As Apps & features does (QuietUninstallString), with the switch that takes the user's settings
# too: the uninstaller copies itself to %TEMP%, starts the copy and returns at once; the copy is
# done when the prefix's last program has ended.
uninstall_with_settings() {
  wine_run --stop-server
  wine_wait
  if wine_run "$dir_win\\uninstall.exe" /S /REMOVESETTINGS; then
    wine_wait
    pass "silent uninstall with /REMOVESETTINGS"
  else
    fail "silent uninstall with /REMOVESETTINGS" "status $?"
  fi
}

# Nothing of Tarvok is left: with "settings", nothing but the user's own settings, which must be.
check_nothing_left() {
  local keep=${1:-} left kept_files='^$' kept_keys='^$'
  if [ "$keep" = settings ]; then
    kept_files='/AppData/Local/cache/tarvok-instance'
    kept_keys='^\[Software\\\\Tarvok'
  fi
  wine_run --stop-server
  wine_wait
  left=$(find "$prefix/drive_c" -iname '*tarvok*' | grep -v -e "$kept_files" | sed "s|^$prefix/||" || true)
  if [ -z "$left" ]; then pass "no file left"; else fail "no file left" "$(tr '\n' ' ' <<<"$left")"; fi
  # The server has ended, so its registry is all in these files.
  left=$(grep -i -h tarvok "$prefix"/*.reg | grep -v -e "$kept_keys" | head -n 5 || true)
  if [ -z "$left" ]; then pass "no registry entry names Tarvok"; else fail "no registry entry names Tarvok" "$left"; fi
  wine_run --start-server
  local root key
  for root in HKLM HKCU; do
    for key in "${our_keys[@]}"; do
      if key_exists "$root\\$key"; then fail "no key $root\\$key" "still there"; else pass "no key $root\\$key"; fi
    done
  done
  if key_exists "$qt_dialog_key"; then
    pass "Qt's shared $qt_dialog_key kept"
  else
    fail "Qt's shared $qt_dialog_key kept" "deleted"
  fi
  if [ "$keep" = settings ]; then
    check_settings_kept
    return
  fi
  if key_exists "$settings_key"; then fail "no key $settings_key" "still there"; else pass "no key $settings_key"; fi
  # Qt's cache folder goes too when the private folder was all it held.
  left=$(find "$prefix/drive_c/users" -path '*/AppData/Local/cache' -empty | sed "s|^$prefix/||")
  if [ -z "$left" ]; then pass "no empty cache folder left"; else fail "no empty cache folder left" "$left"; fi
}

wine_run --start-server
if wine_run "$installer" /S; then pass "silent install of $(basename "$installer")"; else fail "silent install" "status $?"; fi
check_installed_files
check_installed_keys
check_round_trip 1
check_round_trip 2
check_window_version
check_window_runs
write_user_settings
uninstall_from_script
check_nothing_left settings
if wine_run "$installer" /S; then pass "second silent install"; else fail "second silent install" "status $?"; fi
uninstall_with_settings
check_nothing_left

if [ "$failures" -ne 0 ]; then
  echo "check-package-windows: $failures check(s) failed"
  exit 1
fi
echo "check-package-windows: all checks passed"
