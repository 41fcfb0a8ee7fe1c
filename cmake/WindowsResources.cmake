# Windows builds only: the programs' icons and version resources, and what the installer
# (scripts/package-windows.sh) reads from the build: the version, the icons and its side picture.
#
#   tarvok_windows_resources(TARGET ICON DESCRIPTION)
#
# compiles a resource into TARGET: ICON (a .ico; ${TARVOK_PROGRAM_ICO} is Tarvok's own) as the
# program's icon, so Explorer, the taskbar and Apps & features show it, and a VERSIONINFO naming
# the product, its version and publisher, which the file's Properties > Details show.
#
# The icons and the side picture are rendered from the drawings at build time with rsvg-convert and packed into
# multi-size .ico files by ImageMagick's convert, both packages the build already needs. Included
# from the top CMakeLists.txt, because enable_language() must run at
# file scope in the top directory.
if(NOT WIN32)
  return()
endif()

enable_language(RC)

set(TARVOK_PUBLISHER "Tarvok")
set(TARVOK_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
set(TARVOK_PROGRAM_ICO ${TARVOK_WINDOWS_DIR}/tarvok.ico)
set(TARVOK_DOCUMENT_ICO ${TARVOK_WINDOWS_DIR}/tvk-document.ico)
# The sizes Explorer picks from, small list view up to extra large icons.
set(TARVOK_ICO_SIZES 16 24 32 48 64 256)

find_program(TARVOK_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(TARVOK_IM_CONVERT convert REQUIRED)

# tarvok_windows_icon(SVG ICO): ICO holds SVG drawn at each of TARVOK_ICO_SIZES, each size
# rendered from the drawing rather than scaled from another, so small sizes stay sharp.
function(tarvok_windows_icon svg ico)
  get_filename_component(name ${ico} NAME_WE)
  set(pngs)
  set(commands)
  foreach(size ${TARVOK_ICO_SIZES})
    set(png ${TARVOK_WINDOWS_DIR}/${name}-${size}.png)
    list(APPEND pngs ${png})
    list(APPEND commands COMMAND ${TARVOK_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg})
  endforeach()
  add_custom_command(OUTPUT ${ico}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TARVOK_WINDOWS_DIR}
    ${commands}
    COMMAND ${TARVOK_IM_CONVERT} ${pngs} ${ico}
    DEPENDS ${svg} VERBATIM)
endfunction()

tarvok_windows_icon(${PROJECT_SOURCE_DIR}/data/tarvok.svg ${TARVOK_PROGRAM_ICO})
tarvok_windows_icon(${PROJECT_SOURCE_DIR}/resources/windows/tvk-document.svg
  ${TARVOK_DOCUMENT_ICO})

# The picture on the left of the installer's and uninstaller's welcome and finish pages, at the
# size they show it unscaled (164x314): the program's drawing on a slate ground of its own
# outline colour. A plain 24-bit BMP3, the one kind every Windows' LoadImage reads.
set(TARVOK_INSTALLER_SIDE ${TARVOK_WINDOWS_DIR}/tarvok-side.bmp)
set(side_drawing ${TARVOK_WINDOWS_DIR}/tarvok-side-112.png)
add_custom_command(OUTPUT ${TARVOK_INSTALLER_SIDE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TARVOK_WINDOWS_DIR}
  COMMAND ${TARVOK_RSVG_CONVERT} -w 112 -h 112 -o ${side_drawing}
    ${PROJECT_SOURCE_DIR}/data/tarvok.svg
  COMMAND ${TARVOK_IM_CONVERT} -size 164x314 "gradient:#5b6573-#2b3037" ${side_drawing}
    -geometry +26+56 -composite -alpha off -type TrueColor BMP3:${TARVOK_INSTALLER_SIDE}
  DEPENDS ${PROJECT_SOURCE_DIR}/data/tarvok.svg VERBATIM)

# Built with every program that carries a resource; the installer takes the document icon and
# the side picture too.
add_custom_target(tarvok_windows_icons
  DEPENDS ${TARVOK_PROGRAM_ICO} ${TARVOK_DOCUMENT_ICO} ${TARVOK_INSTALLER_SIDE})

# The installer's version and publisher come from here, not from a second copy of them.
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.nsh.in
  ${TARVOK_WINDOWS_DIR}/version.nsh @ONLY)

function(tarvok_windows_resources target icon description)
  set(TARVOK_RC_ICON ${icon})
  set(TARVOK_RC_DESCRIPTION ${description})
  set(TARVOK_RC_FILENAME ${target}.exe)
  set(rc ${TARVOK_WINDOWS_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres reads the icon while compiling: a changed drawing rebuilds the resource.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${icon})
  add_dependencies(${target} tarvok_windows_icons)
endfunction()
