#!/usr/bin/env bash
# Checks that every folder of src/ includes only from its own layer and the layers below it:
#
#   os -> common -> zip -> formats -> fileops -> runs -> cli, gui
#   inside the window: widgets -> dialogs -> mainwindow
#
# cli and gui never include each other; tools/ may include anything. The formats box is closed:
# the ZIP container and each format's own folder (src/formats/tvk1, src/formats/tvk2...) are
# included only from src/formats, and no format's folder includes another's, so that a new
# format touches src/formats alone. Inside the box nothing points back up: a format's folder
# includes from the top of src/formats only the interfaces it implements, never a file that
# chooses among the formats (one whose header or source includes a format's folder). Reads every
# #include "..." in src/ and tools/, resolves it as the compiler does (the including file's folder, then src/,
# then src/gui/), and prints each one that points up a layer, leaves the layers or resolves to no
# file, as "file:line: ...". Exits 1 when it printed anything.
#
# Usage: scripts/check-layers.sh [top of the tree]   (default: this repository)
set -euo pipefail

root=$(cd "${1:-$(dirname "$0")/..}" && pwd)

core_layers=(os common zip formats fileops runs)
gui_layers=(gui/widgets gui/dialogs gui/mainwindow)

# Sets $layer to the layer a path (relative to the top) belongs to; empty when it belongs to none.
set_layer_of() {
  case "$1" in
    src/gui/widgets/*) layer=gui/widgets ;;
    src/gui/dialogs/*) layer=gui/dialogs ;;
    src/gui/mainwindow/*) layer=gui/mainwindow ;;
    src/gui/*) layer="" ;;
    src/*/*)
      layer=${1#src/}
      layer=${layer%%/*}
      ;;
    tools/*) layer=tools ;;
    *) layer="" ;;
  esac
}

# The layers a file of the given layer may include, space-separated and space-framed.
allowed_for() {
  local layer=$1 l list=" "
  for l in "${core_layers[@]}"; do
    list+="$l "
    if [ "$l" = "$layer" ]; then
      echo "$list"
      return
    fi
  done
  if [ "$layer" = cli ]; then
    echo "${list}cli "
    return
  fi
  for l in "${gui_layers[@]}"; do
    list+="$l "
    if [ "$l" = "$layer" ]; then break; fi
  done
  echo "$list"
}

is_known_layer() {
  case "$1" in
    os | common | zip | formats | fileops | runs | cli | gui/widgets | gui/dialogs | gui/mainwindow) return 0 ;;
    *) return 1 ;;
  esac
}

# Whether the file at the top of src/formats (or its source or header beside it) includes a
# format's folder: a file that chooses among the formats.
chooses_formats() {
  local stem="$root/${1%.*}" part
  for part in "$stem.h" "$stem.cpp"; do
    if [ -f "$part" ] && grep -Eq '^[[:space:]]*#[[:space:]]*include[[:space:]]*"formats/[^/"]+/' "$part"; then
      return 0
    fi
  done
  return 1
}

# Prints why the formats box forbids the file from including the target, or nothing.
box_problem() {
  local file=$1 target=$2 own_format target_format
  case "$target" in
    src/zip/*)
      case "$file" in
        src/zip/* | src/formats/*) ;;
        *) echo "includes the ZIP container, which only src/formats may use" ;;
      esac
      ;;
    src/formats/*/*)
      target_format=${target#src/formats/}
      target_format=${target_format%%/*}
      case "$file" in
        src/formats/*/*)
          own_format=${file#src/formats/}
          own_format=${own_format%%/*}
          if [ "$own_format" != "$target_format" ]; then
            echo "format $own_format includes a file of format $target_format"
          fi
          ;;
        src/formats/*) ;;
        *) echo "includes a file of format $target_format, which only src/formats may use" ;;
      esac
      ;;
    src/formats/*)
      case "$file" in
        src/formats/*/*)
          own_format=${file#src/formats/}
          own_format=${own_format%%/*}
          if chooses_formats "$target"; then
            echo "format $own_format includes a file that chooses among the formats, above it"
          fi
          ;;
      esac
      ;;
  esac
}

# Sets $target to where an include resolves, relative to the top; empty when no file matches.
resolve_include() {
  local file=$1 name=$2 candidate
  target=""
  # A header the build makes from a template is known by its template (Release.h.in).
  for candidate in "${file%/*}/$name" "src/$name" "src/gui/$name" "src/$name.in"; do
    if [ -f "$root/$candidate" ]; then
      target=$candidate
      case "$target" in
        */./* | */../*) target=$(realpath -m --relative-to="$root" "$root/$target") ;;
      esac
      return
    fi
  done
}

include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
problems=0

report() {
  echo "$1"
  problems=$((problems + 1))
}

check_file() {
  local file=$1 own_layer allowed line_number=0 line name why
  set_layer_of "$file"
  own_layer=$layer
  if [ "$own_layer" = tools ]; then return; fi
  if ! is_known_layer "$own_layer"; then
    report "$file: not in any layer (add its folder to scripts/check-layers.sh and the layout in CONTRIBUTING.md)"
    return
  fi
  allowed=$(allowed_for "$own_layer")
  while IFS= read -r line || [ -n "$line" ]; do
    line_number=$((line_number + 1))
    [[ $line =~ $include_pattern ]] || continue
    name=${BASH_REMATCH[1]}
    resolve_include "$file" "$name"
    if [ -z "$target" ]; then
      report "$file:$line_number: includes \"$name\", which is no file of the tree"
      continue
    fi
    set_layer_of "$target"
    if [[ $allowed != *" $layer "* ]]; then
      report "$file:$line_number: layer $own_layer includes \"$name\" from layer ${layer:-(none)}"
      continue
    fi
    why=$(box_problem "$file" "$target")
    if [ -n "$why" ]; then
      report "$file:$line_number: $why (\"$name\")"
    fi
  done <"$root/$file"
}

while IFS= read -r file; do
  check_file "${file#"$root"/}"
done < <(find "$root/src" "$root/tools" -type f \
  \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inc' \) 2>/dev/null | LC_ALL=C sort)

if [ "$problems" -gt 0 ]; then
  echo "check-layers: $problems problem(s)" >&2
  exit 1
fi
echo "check-layers: every include points down a layer"
