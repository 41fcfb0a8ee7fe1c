#!/usr/bin/env bash
# Runs the screenshot tool (tools/screenshot-tour) under a virtual X server: the real window with
# a few files in its list runs one EnCrypt, and pictures go into screenshots/: the normal layout,
# the password dialog, processing mode, the window after the run, each view mode of the explorer
# list and the about box; then two of the new archives are upgraded to Tarvok 2 through the file
# list's context menu (the menu, the upgrade's dialog, the window afterwards). The window grabs
# itself, so no window manager is needed. The tour runs at the scale factors 1, 1.5 and 2, each
# in the default light palette, in a dark one, and in the desktop style GNOME's dark setting
# gives Qt programs (Adwaita-Dark, from Debian's adwaita-qt6), into
# screenshots/<palette>-<scale>/: look at every picture for cut text, covered captions, hidden
# toolbar buttons and blurred images. The f-*.png pictures show the focus at each tab stop of the
# window and of its dialogs, reached with Tab. Each tour writes the contrast of every text colour
# it drew with (contrast.txt); the script fails when one is under 4.5:1 (WCAG AA).
#
# Then (or alone, with --fit) every dialog and two message boxes are checked to fit the screen:
# each one is shown on virtual screens of 1366x768 and 1600x1000 at each of those scales, and
# where it lands goes into screenshots/fit/<screen>-<scale>/geometry.txt beside a picture of it
# (fit-<dialog>.png). The script fails, naming the dialog, screen and scale, when a dialog's frame
# is not inside the screen's available area or its OK/Cancel are not shown whole. The virtual
# screens have no window manager, hence no title bar: the dialogs leave room for one of their own
# accord.
#
# With --windows the same tour runs as the Windows program under Wine, with Qt's own windows
# platform on the virtual X server (native Windows style and fonts), at scale 1 and 2 (set as
# the system's DPI, as a Windows user sets it) in the light palette, into
# screenshots/windows/light-<scale>/. The build folder (default: build-win) is a
# Windows build as scripts/test.sh makes it.
#   scripts/screenshot.sh [build folder]             (default: build)
#   scripts/screenshot.sh --windows [build folder]   (default: build-win)
#   scripts/screenshot.sh --fit [build folder]       (only the dialogs' fit; default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
windows=false
fit_only=false
if [ "${1:-}" = --windows ]; then
  windows=true
  shift
elif [ "${1:-}" = --fit ]; then
  fit_only=true
  shift
fi
if $windows; then
  build=${1:-build-win}
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.toolchain.cmake \
    -DTARVOK_GUI=ON >/dev/null
else
  build=${1:-build}
  # Configured for the window even where the folder was first made without it; always brought up
  # to date, so the pictures show the current code.
  cmake -S . -B "$build" -G Ninja -DTARVOK_GUI=ON >/dev/null
fi
cmake --build "$build" -j2 --target tarvok_screenshot_tour

shots="$root/screenshots"
if $windows; then
  shots="$root/screenshots/windows"
fi
rm -rf "$shots"
mkdir -p "$shots"
work=
runtime=
trap 'rm -rf "$work" "$runtime"' EXIT

# One tour: a fresh folder of files (the tour encrypts and upgrades some of them), the pictures
# into screenshots/<palette>-<scale>/.
tour() {
  local palette=$1 scale=$2
  local out="$shots/$palette-$scale"
  work=$(mktemp -d)
  runtime=$(mktemp -d)
  mkdir -p "$out"

  # Files for the list, the last one large enough to be read across several timer ticks.
  head -c 3000 /dev/urandom >"$work/notes.txt"
  head -c 15000000 /dev/urandom >"$work/photo.jpg"
  # Sparse, so it costs no time to make, and large enough to outlast the first timer tick; the
  # tour holds the run there for its picture. Six tours: no larger, or they take long.
  truncate -s 600M "$work/archive-2004.dat"
  # More for the explorer list to show: folders, a finished archive, a few kinds of file.
  mkdir -p "$work/letters" "$work/Photos 2004"
  head -c 70000 /dev/urandom >"$work/budget.ods"
  head -c 1200 /dev/urandom >"$work/old-diary.tvk"
  head -c 250000 /dev/urandom >"$work/song.mp3"
  printf '#!/bin/sh\necho hello\n' >"$work/setup.sh"

  local options=()
  [ "$palette" = dark ] && options+=(--dark)
  if $windows; then
    windows_tour "$out" "$scale" "$work" "${options[@]}"
    rm -rf "$work" "$runtime"
    check_contrast "windows-$palette-$scale" "$out/contrast.txt"
    return 0
  fi
  (
    cd "$work"
    # Qt wants a runtime folder of its own; a sanitizer build would fail the run on the
    # desktop libraries' own leaks at exit, as the window's tests do.
    export XDG_RUNTIME_DIR="$runtime"
    # The password dialog remembers its format in the user's settings: keep the run's own apart.
    export XDG_CONFIG_HOME="$runtime/config"
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
    export QT_SCALE_FACTOR="$scale"
    if [ "$palette" = adwaita-dark ]; then
      export QT_STYLE_OVERRIDE=Adwaita-Dark
    fi
    # The screen is large enough for the window at the largest scale.
    timeout 300 xvfb-run -a -s "-screen 0 2000x1500x24" \
      "$root/$build/bin/tarvok_screenshot_tour" "${options[@]}" "$out" \
      "$work/notes.txt" "$work/photo.jpg" "$work/archive-2004.dat"
  )
  rm -rf "$work" "$runtime"

  check_contrast "$palette-$scale" "$out/contrast.txt"
  [ -f "$out/3-processing.png" ] ||
    echo "screenshot: $palette-$scale: the run ended before the bar moved at a timer tick;" \
      "no picture of processing mode" >&2
}

# Text under WCAG's AA contrast, 4.5:1, fails the script at its end.
contrast_failed=false
check_contrast() {
  local name=$1 file=$2
  if [ ! -s "$file" ]; then
    echo "screenshot: $name: the tour wrote no contrast figures" >&2
    contrast_failed=true
    return 0
  fi
  local faint
  faint=$(awk '$1 < 4.5' "$file")
  if [ -n "$faint" ]; then
    echo "screenshot: $name: text under 4.5:1 against its background:" >&2
    echo "$faint" >&2
    contrast_failed=true
  fi
}

# The tour as the Windows program, under Wine on the virtual X server. Wine hands QT_* variables
# to the program only as WINEQT_*; Linux paths reach it as they are (Z: is the Linux root).
windows_tour() {
  local out=$1 scale=$2 work=$3
  shift 3
  local prefix=$root/$build/wine-prefix-screenshots
  # Windows' dialog font, Tahoma, from Wine's own (fonts-wine): this Wine finds them only in the
  # prefix's font folder, and Qt would otherwise fall back to the first font it enumerates.
  if [ ! -f "$prefix/drive_c/windows/Fonts/tahoma.ttf" ]; then
    WINEPREFIX="$prefix" WINEDEBUG=-all /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
    WINEPREFIX="$prefix" /usr/lib/wine/wineserver --kill 2>/dev/null || true
    mkdir -p "$prefix/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/"
  fi
  # The scale as a Windows user sets it, through the system's DPI (96 at 100 %), which the
  # style's theme parts follow too; Qt's own scale factor is unknown to them, which drew the
  # radio buttons and check boxes at a quarter of their size at 2.
  WINEPREFIX="$prefix" WINEDEBUG=-all /usr/lib/wine/wine64 reg add 'HKCU\Control Panel\Desktop' \
    /v LogPixels /t REG_DWORD /d "$(awk -v s="$scale" 'BEGIN { print int(96 * s) }')" /f \
    >/dev/null 2>&1
  WINEPREFIX="$prefix" /usr/lib/wine/wineserver --wait
  # The files as a Windows user's list names them: Wine's drive Z: is the Linux root.
  local windows_work="Z:${work//\//\\}"
  timeout 600 xvfb-run -a -s "-screen 0 2000x1500x24" env WINEPREFIX="$prefix" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=" \
    bash -c '"$0" "$@"; status=$?; "${0%/*}/wineserver" --kill; exit $status' \
    /usr/lib/wine/wine64 "$root/$build/bin/tarvok_screenshot_tour.exe" "$@" "$out" \
    "$windows_work\\notes.txt" "$windows_work\\photo.jpg" "$windows_work\\archive-2004.dat"
}

# Shows each dialog on a virtual screen of the given size at the given scale and checks the
# geometry the tour wrote.
fit_check() {
  local size=$1 scale=$2
  local out="$shots/fit/$size-$scale"
  local where="$size at scale $scale"
  work=$(mktemp -d)
  runtime=$(mktemp -d)
  mkdir -p "$out"
  (
    cd "$work"
    export XDG_RUNTIME_DIR="$runtime"
    export XDG_CONFIG_HOME="$runtime/config"
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
    export QT_SCALE_FACTOR="$scale"
    if [ "${palette:-}" = adwaita-dark ]; then
      export QT_STYLE_OVERRIDE=Adwaita-Dark
    fi
    timeout 120 xvfb-run -a -s "-screen 0 ${size}x24" \
      "$root/$build/bin/tarvok_screenshot_tour" --fit "$out"
  ) || echo "screenshot: fit $where: the tour failed" >&2
  rm -rf "$work" "$runtime"
  if [ ! -s "$out/geometry.txt" ]; then
    echo "screenshot: fit $where: no geometry.txt was written" >&2
    return 1
  fi
  # Each line: dialog, frame, available area, OK, Cancel (x,y,w,h), buttons shown whole (1/0).
  awk -v where="$where" '
    function inside(a, b,   p, q) {
      split(a, p, ","); split(b, q, ",")
      return p[1] >= q[1] && p[2] >= q[2] && p[1] + p[3] <= q[1] + q[3] && p[2] + p[4] <= q[2] + q[4]
    }
    !inside($2, $3) {
      printf "screenshot: fit %s: %s does not fit: its frame %s is not inside the available area %s\n", where, $1, $2, $3
      bad = 1
    }
    !inside($4, $2) || !inside($5, $2) || $6 != 1 {
      printf "screenshot: fit %s: %s cuts its buttons: %s and %s not shown whole in its frame %s\n", where, $1, $4, $5, $2
      bad = 1
    }
    END {
      if (NR != 8) {
        printf "screenshot: fit %s: %d dialogs recorded, 8 expected\n", where, NR
        bad = 1
      }
      exit bad
    }' "$out/geometry.txt" >&2
}

fit_failed=false
fit_all() {
  for size in 1366x768 1600x1000; do
    for scale in 1 1.5 2; do
      fit_check "$size" "$scale" || fit_failed=true
    done
  done
}

if $fit_only; then
  fit_all
  ls -lR "$shots"
  if $fit_failed; then
    echo "screenshot: a dialog does not fit its screen (see above)" >&2
    exit 1
  fi
  echo "screenshot: every dialog fits 1366x768 and 1600x1000 at scales 1, 1.5 and 2"
  exit 0
fi

if $windows; then
  for scale in 1 2; do
    tour light "$scale"
  done
  ls -lR "$shots"
  if $contrast_failed; then
    echo "screenshot: some text is too faint to read (see above)" >&2
    exit 1
  fi
  exit 0
fi

palettes=(light dark)
if [ -f /usr/lib/x86_64-linux-gnu/qt6/plugins/styles/adwaita.so ]; then
  palettes+=(adwaita-dark)
else
  echo "screenshot: no Adwaita-Dark style (Debian's adwaita-qt6); its tours are left out" >&2
fi
for palette in "${palettes[@]}"; do
  for scale in 1 1.5 2; do
    tour "$palette" "$scale"
  done
done
fit_all
ls -lR "$shots"
if $fit_failed; then
  echo "screenshot: a dialog does not fit its screen (see above)" >&2
  exit 1
fi
if $contrast_failed; then
  echo "screenshot: some text is too faint to read (see above)" >&2
  exit 1
fi
