# The window's pictures: each drawing of resources/images is rendered by rsvg-convert to PNGs at
# the sizes the window shows it, each at the scale factors 1, 1.5 and 2, and the PNGs are built
# into the program as ":/images/<drawing>/<width>x<height>.png". Bitmaps drawn at the very size
# they are shown stay sharp on every screen, and the window needs no SVG renderer at run time.
# Included by the widgets' CMakeLists.txt, which owns the resource; sets tarvok_pictures_sources.

find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: the window's pictures are rendered with it at "
    "build time. Install librsvg2-bin (scripts/install-deps.sh does), or configure with "
    "-DTARVOK_GUI=OFF.")
endif()

set(tarvok_pictures_dir ${CMAKE_CURRENT_BINARY_DIR}/pictures)
set(tarvok_pictures_qrc_entries "")
set(tarvok_pictures_pngs "")

# The scale factors each size is rendered at, as numerator/denominator pairs; a size that is not
# whole takes the next pixel, as the window's own arithmetic does.
set(tarvok_picture_scales "1/1" "3/2" "2/1")

# tarvok_picture(DRAWING SIZE...): the drawing resources/images/DRAWING.svg at the logical sizes
# given ("16" for 16x16, or "127x29"); a drawing is stretched to a size of another shape.
function(tarvok_picture drawing)
  set(svg ${PROJECT_SOURCE_DIR}/resources/images/${drawing}.svg)
  set(entries ${tarvok_pictures_qrc_entries})
  set(pngs ${tarvok_pictures_pngs})
  set(done "")
  foreach(size IN LISTS ARGN)
    if(size MATCHES "^([0-9]+)x([0-9]+)$")
      set(width ${CMAKE_MATCH_1})
      set(height ${CMAKE_MATCH_2})
    else()
      set(width ${size})
      set(height ${size})
    endif()
    foreach(scale IN LISTS tarvok_picture_scales)
      string(REPLACE "/" ";" parts ${scale})
      list(GET parts 0 num)
      list(GET parts 1 den)
      math(EXPR w "(${width} * ${num} + ${den} - 1) / ${den}")
      math(EXPR h "(${height} * ${num} + ${den} - 1) / ${den}")
      # Sizes that meet (16 at 2 is 32 at 1) are rendered once.
      if("${w}x${h}" IN_LIST done)
        continue()
      endif()
      list(APPEND done "${w}x${h}")
      set(png ${tarvok_pictures_dir}/${drawing}/${w}x${h}.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${tarvok_pictures_dir}/${drawing}
        COMMAND ${RSVG_CONVERT} -w ${w} -h ${h} -o ${png} ${svg}
        DEPENDS ${svg} VERBATIM)
      list(APPEND pngs ${png})
      string(APPEND entries
        "    <file alias=\"${drawing}/${w}x${h}.png\">${png}</file>\n")
    endforeach()
  endforeach()
  set(tarvok_pictures_qrc_entries "${entries}" PARENT_SCOPE)
  set(tarvok_pictures_pngs ${pngs} PARENT_SCOPE)
endfunction()

# The sizes each drawing is shown at. The 11 images of the window's image list serve icons of 16
# (toolbar, lists, menus) and 32 (large icons, the stop button); the others are the picture
# boxes. tests/gui checks that every picture the window and the about box show is here.
tarvok_picture(delete 16 32)
tarvok_picture(disk 16 32)
tarvok_picture(question 16 32)
tarvok_picture(stop 16 32)
tarvok_picture(tool 16 32)
tarvok_picture(trash 16 32)
tarvok_picture(doc 16 24 32)
tarvok_picture(folder 16 32)
tarvok_picture(safe 16 32 48)
tarvok_picture(lockopen 16 28 32)
# The lock is also the window's icon, which the desktop asks for at up to 128 pixels.
tarvok_picture(lock 16 24 28 32 64)
tarvok_picture(logstrip 20x60)
# The banner of the explorer frame (its box, 1905 x 435 twips) and of the about box.
tarvok_picture(banner 127x29 300x90)

# Written only when it changes, so that a new configure run rebuilds nothing.
file(CONFIGURE OUTPUT ${tarvok_pictures_dir}/pictures.qrc CONTENT
  "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/images\">\n${tarvok_pictures_qrc_entries}  </qresource>\n</RCC>\n"
  @ONLY)
qt_add_resources(tarvok_pictures_sources ${tarvok_pictures_dir}/pictures.qrc)
