#!/usr/bin/env bash
# Builds Qt 6 for 64-bit Windows (qtbase only: Core, Gui, Widgets, Network, Test; the windows
# and offscreen platform plugins; the Windows, Windows Vista and Fusion styles; without the
# widgets, dialogs, network protocols and formats the programs never use), static and release, from
# Debian's own source package (`apt-get source qt6-base`, the version the Linux build uses),
# with Debian's own host tools (moc, rcc, uic from qt6-base-dev-tools, QT_HOST_PATH=/usr), into
# $TARVOK_WINDEPS/qt6 beside the libraries of scripts/build-windows-deps.sh. It is built again
# only when its stamp ($TARVOK_WINDEPS/.stamp-qt6) is missing or names another Debian version or other options.
# scripts/build-windows-deps.sh runs it after the other libraries.
#
# Cost on the two-core machine, on an empty cache: with today's options 966 ninja steps (1,059
# before the unused parts were left out) and an install of 96 MB (111 MB before). Measured beside
# other builds (load average 3 to 6): 44 min wall and 39 min of CPU time for all but the last 14
# steps, then, after two features had to come back, about 10 min of CPU to rebuild Widgets and
# finish. Estimated from that: about 42 min of CPU time for one clean run (52 with the former
# options, which took 29 min wall when nothing else built), so about 23 min on a quiet machine.
# The source and build tree (3 GB) are deleted afterwards. With the cache there it takes a
# fraction of a second. A failed build keeps its tree, and running the script again resumes it.
#
# After building it cross-builds tools/qt-windows-check against the result and runs it under
# Wine with the offscreen platform: a widget program that must link statically and need no DLL
# that Windows itself does not ship.
#
#   TARVOK_WINDEPS  the prefix (default ~/.cache/tarvok/mingw-deps)
#   TARVOK_JOBS     parallel compile jobs (default 2); the compiler runs at nice 10.
#   --check-only    only the self-check, against the Qt already there
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# The helpers of the libraries' build (prefix, Debian versions, deb-src entries, fetching).
# shellcheck source-path=SCRIPTDIR source=build-windows-deps.sh
source "$here/build-windows-deps.sh"

qt_prefix=$prefix/qt6
# Not $prefix.work: build-windows-deps.sh deletes that one when it finishes.
qt_work=$prefix.qt6-work
qt_stamp=$(stamp_of qt6)
qt_log=$qt_work/qt6.log
host_cmake_dir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake

log() { echo "build-windows-qt: $*" >&2; }

# The static libraries and plugins a Widgets program on Windows links.
qt_archives=(
  lib/libQt6Core.a lib/libQt6Gui.a lib/libQt6Widgets.a lib/libQt6Network.a lib/libQt6Test.a
  plugins/platforms/libqwindows.a plugins/styles/libqwindowsvistastyle.a plugins/platforms/libqoffscreen.a
  lib/cmake/Qt6/Qt6Config.cmake
)

qt_is_current() {
  local version=$1 archive
  [ -f "$qt_stamp" ] && [ "$(head -n 1 "$qt_stamp")" = "$(qt_wanted "$version")" ] || return 1
  for archive in "${qt_archives[@]}"; do
    [ -f "$qt_prefix/$archive" ] || return 1
  done
}

# Everything the window does not use is left out; the bundled copies of zlib, PCRE2, FreeType,
# HarfBuzz and libpng are used so that the archives need nothing beside MinGW's own libraries.
qt_options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DFEATURE_static_runtime=ON
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_HOST_PATH=/usr
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DFEATURE_pkg_config=OFF
  # Modules.
  -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_network=ON -DFEATURE_testlib=ON
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_opengles2=OFF
  -DFEATURE_vulkan=OFF
  # Target-side tools (Debian's cross patch enables androiddeployqt for any cross build).
  -DFEATURE_androiddeployqt=OFF -DFEATURE_qmake=OFF
  # Third-party code: the bundled copies or nothing.
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF -DFEATURE_jpeg=OFF
  -DFEATURE_gif=OFF
  # Network: local sockets, no TLS, proxies or network-status plugin.
  -DFEATURE_ssl=OFF -DFEATURE_openssl=OFF -DINPUT_openssl=no -DFEATURE_schannel=OFF
  -DFEATURE_libproxy=OFF -DFEATURE_gssapi=OFF -DFEATURE_networklistmanager=OFF
  -DFEATURE_tuiotouch=OFF
  # Network: QLocalSocket and QLocalServer only; no HTTP, UDP, DNS lookups, disk cache,
  # SOCKS5 or the public-suffix list.
  -DFEATURE_http=OFF -DFEATURE_udpsocket=OFF -DFEATURE_dnslookup=OFF
  -DFEATURE_networkdiskcache=OFF -DFEATURE_socks5=OFF -DFEATURE_sspi=OFF -DFEATURE_sctp=OFF
  -DFEATURE_topleveldomain=OFF
  # Gui: Debian's +dfsg source lacks wintab; with direct2d off the windows plugin does not
  # link, but the extra direct2d plugin is not needed. The offscreen plugin needs FreeType.
  -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=ON -DFEATURE_direct2d1_1=OFF
  -DFEATURE_freetype=ON
  # Gui: no document writers and readers besides HTML, PDF, pictures, movies, session
  # management, tray icon, undo framework, or the image formats beside PNG, BMP and XPM.
  -DFEATURE_textodfwriter=OFF -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
  -DFEATURE_pdf=OFF -DFEATURE_picture=OFF -DFEATURE_movie=OFF -DFEATURE_sessionmanager=OFF
  -DFEATURE_systemtrayicon=OFF -DFEATURE_undocommand=OFF -DFEATURE_undostack=OFF
  -DFEATURE_undogroup=OFF -DFEATURE_imageformat_ppm=OFF -DFEATURE_imageformat_xbm=OFF
  -DFEATURE_ico=OFF
  # Widgets the programs never show: graphics view, MDI, the text browser, calendars and
  # date and time editors, table widgets, the stock dialogs beside QFileDialog and
  # QMessageBox. (The windowsvista style includes qtextedit.h and qinputdialog.h and casts to
  # QTableView whatever the features say: those three stay.)
  -DFEATURE_graphicsview=OFF -DFEATURE_graphicseffect=OFF -DFEATURE_mdiarea=OFF
  -DFEATURE_textbrowser=OFF -DFEATURE_syntaxhighlighter=OFF
  -DFEATURE_calendarwidget=OFF -DFEATURE_datetimeedit=OFF -DFEATURE_dial=OFF
  -DFEATURE_lcdnumber=OFF -DFEATURE_splashscreen=OFF -DFEATURE_fontcombobox=OFF
  -DFEATURE_tablewidget=OFF -DFEATURE_columnview=OFF
  -DFEATURE_datawidgetmapper=OFF -DFEATURE_undoview=OFF -DFEATURE_keysequenceedit=OFF
  -DFEATURE_commandlinkbutton=OFF -DFEATURE_toolbox=OFF -DFEATURE_dockwidget=OFF
  -DFEATURE_scroller=OFF -DFEATURE_colordialog=OFF -DFEATURE_fontdialog=OFF
  -DFEATURE_errormessage=OFF -DFEATURE_wizard=OFF
  -DFEATURE_progressdialog=OFF
  # Widgets: the style that draws with the system's theme (the window's own on Windows), the
  # classic one it builds on, and Fusion.
  -DFEATURE_style_windows=ON -DFEATURE_style_fusion=ON -DFEATURE_style_windowsvista=ON
)

# What the stamp records: the Debian version and the options, so that a changed option builds
# Qt again.
qt_wanted() { echo "$1 $(printf '%s\n' "${qt_options[@]}" | sha256sum | cut -c1-12)"; }

configure_qt() {
  local src=$1
  cmake -S "$src" -B "$qt_work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DTARVOK_WINDEPS="$prefix" -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
    -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" "${qt_options[@]}"
}

build_qt() {
  local src=$1
  # A tree left by a failed run is resumed, not configured from scratch.
  # Each step checked: the caller runs this inside `if !`, where set -e does not hold.
  if [ ! -f "$qt_work/build/build.ninja" ]; then
    configure_qt "$src" || return 1
  fi
  nice -n 10 cmake --build "$qt_work/build" -j "$jobs" || return 1
  rm -rf "$qt_prefix"
  cmake --install "$qt_work/build"
}

# The source of the last run stays when it is the same version, so that its build resumes.
qt_source() {
  local version=$1 dir=$qt_work/qt6-base
  if [ -f "$dir.fetched" ] && [ "$(cat "$dir.fetched")" = "qt6-base $version" ]; then
    find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
    return 0
  fi
  rm -rf "$qt_work/build"
  ensure_deb_src
  work=$qt_work fetch_source qt6-base "$version"
}

self_check() {
  local check_build=$qt_work/check exe
  exe=$check_build/qt-windows-check.exe
  rm -rf "$check_build"
  cmake -S "$root/tools/qt-windows-check" -B "$check_build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTARVOK_WINDEPS="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$qt_prefix" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" >/dev/null
  cmake --build "$check_build" -j "$jobs" >/dev/null
  # Only the DLLs of Windows itself: no libgcc, libstdc++, winpthread or Qt DLL.
  local dlls foreign
  dlls=$("$triplet-objdump" -p "$exe" | sed -n -e 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]')
  foreign=$(grep -v -E '^(api-ms-win-.*|kernel32|user32|gdi32|shell32|ole32|oleaut32|advapi32|comdlg32|imm32|winmm|ws2_32|uxtheme|dwmapi|version|netapi32|userenv|shlwapi|setupapi|authz|d3d11|d3d9|d2d1|dxgi|dwrite|shcore|msvcrt|ucrtbase|iphlpapi|mpr|uiautomationcore|wtsapi32|rpcrt4|winspool\.drv|comctl32|crypt32|secur32|bcrypt|ntdll)\.dll$' <<<"$dlls" || true)
  if [ -n "$foreign" ]; then
    log "the check program needs DLLs that Windows does not ship: $foreign"
    return 1
  fi
  # Wine hands WINEQT_* to the program as QT_*; Z: is the Linux root.
  local fonts=Z:/usr/share/fonts/truetype/dejavu
  local status=0
  WINEQT_QPA_FONTDIR=$fonts "$root/scripts/wine-run.sh" --prefix "$qt_work/wine-prefix" \
    "$exe" -platform offscreen || status=$?
  # The server outlives the program and still writes into the prefix the caller may delete.
  "$root/scripts/wine-run.sh" --prefix "$qt_work/wine-prefix" --stop-server
  return "$status"
}

qt_main() {
  local version src
  version=$(debian_version qt6-base-dev)
  mkdir -p "$prefix"
  exec 7>"$prefix.qt6.lock"
  flock 7
  if [ "${1:-}" = --check-only ]; then
    mkdir -p "$qt_work"
    self_check
    # A failed build's tree, if any, stays to be resumed.
    rm -rf "$qt_work/check" "$qt_work/wine-prefix" "$qt_work/wine-prefix.lock"
    rmdir "$qt_work" 2>/dev/null || true
    log "self-check passed"
    return 0
  fi
  if qt_is_current "$version"; then
    log "Qt $version is current in $qt_prefix"
    return 0
  fi
  log "building Qt $version into $qt_prefix (log: $qt_log)"
  mkdir -p "$qt_work"
  src=$(qt_source "$version") || exit 1
  if ! build_qt "$src" >"$qt_log" 2>&1; then
    tail -n 40 "$qt_log" >&2
    log "Qt failed; full log in $qt_log (run again to resume)"
    exit 1
  fi
  if ! self_check >>"$qt_log" 2>&1; then
    tail -n 20 "$qt_log" >&2
    log "the self-check failed; full log in $qt_log"
    exit 1
  fi
  mark_built qt6 "$(qt_wanted "$version")" "$(cat "$qt_work/qt6-base.fetched")"
  log "deleting the source and build tree ($(du -sh "$qt_work" | cut -f1))"
  rm -rf "$qt_work"
  log "ready in $qt_prefix ($(du -sh "$qt_prefix" | cut -f1))"
}

qt_main "$@"
