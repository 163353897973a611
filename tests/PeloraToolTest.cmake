# Runs pelora-tool as a user would and checks exit statuses and output.
# cmake -DTOOL=... -DCORPUS=... -DWORK=... -P PeloraToolTest.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run_tool expected_status)
  execute_process(COMMAND "${TOOL}" ${ARGN} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "pelora-tool ${ARGN}: exit ${status}, expected ${expected_status}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_match text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "expected '${pattern}' in:\n${text}")
  endif()
endfunction()

run_tool(0 --help)
expect_match("${out}" "pelora-tool info FILE")
expect_match("${out}" "pelora-tool convert IN OUT")

run_tool(0 info "${CORPUS}/bmpsuite/g/pal8rle.bmp")
foreach(line "result: 0" "formatCode: 1" "kind: 1" "compression: 2" "width: 127" "height: 64"
             "bitCount: 8" "loadedBitCount: 8" "clrUsed: 256" "imageCount: 1" "bottomUp: 1"
             "redMask: 0x00000000" "state: 2" "sequenceLength: 0")
  expect_match("${out}" "${line}\n")
endforeach()

# Outside a desktop session (no XDG_RUNTIME_DIR) the tool prints its own
# output only: nothing of Qt's, not even when it plays a metafile.
foreach(file "bmpsuite/g/pal8.bmp" "libwmf/examples/ant.wmf")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_RUNTIME_DIR "${TOOL}" info "${CORPUS}/${file}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "pelora-tool info ${file} without XDG_RUNTIME_DIR: exit ${status}, stderr:\n${err}")
  endif()
  expect_match("${out}" "state: 2\n")
endforeach()

run_tool(0 info "${CORPUS}/bmpsuite/g/rgb16-565.bmp")
expect_match("${out}" "redMask: 0x0000F800\n")
expect_match("${out}" "greenMask: 0x000007E0\n")

# A damaged file: its result code as the exit status and one line naming it.
run_tool(5 info "${CORPUS}/bmpsuite/b/shortfile.bmp")
expect_match("${out}" "result: 5\n")
expect_match("${out}" "state: 1\n")
expect_match("${err}" "shortfile.bmp: the file cannot be opened, read or written, or ends too early")

# --code overrides the extension.
file(COPY_FILE "${CORPUS}/bmpsuite/g/pal4.bmp" "${WORK}/pal4.data")
run_tool(0 info "${WORK}/pal4.data" --code 21)
expect_match("${out}" "bitCount: 4\n")

run_tool(0 convert "${CORPUS}/bmpsuite/g/rgb24.bmp" "${WORK}/copy.bmp")
run_tool(0 info "${WORK}/copy.bmp")
expect_match("${out}" "width: 127\n")
expect_match("${out}" "bitCount: 24\n")

run_tool(7 convert "${CORPUS}/bmpsuite/g/rgb24.bmp" "${WORK}/copy.gif")
expect_match("${err}" "copy.gif: this format cannot be read or written")
run_tool(7 convert "${CORPUS}/bmpsuite/g/rgb24.bmp" "${WORK}/copy.unknown")
run_tool(5 convert "${WORK}/missing.bmp" "${WORK}/out.bmp")
expect_match("${err}" "missing.bmp")

run_tool(1)
run_tool(1 info)
run_tool(1 frobnicate)
run_tool(1 convert "${WORK}/copy.bmp")
run_tool(1 convert a.bmp b.bmp --option 1 --option 2 --option 3 --option 4 --option 5)

# Operations between load and save.
set(rgb24 "${CORPUS}/bmpsuite/g/rgb24.bmp")
run_tool(0 convert "${rgb24}" "${WORK}/ops.bmp" --fit 64x64 --rotate 90)
run_tool(0 info "${WORK}/ops.bmp")
expect_match("${out}" "width: 32\n")
expect_match("${out}" "height: 64\n")
run_tool(0 convert "${rgb24}" "${WORK}/ops.bmp" --depth 2 --size 10x20 --mirror --flip --adjust hls,10,0,0)
run_tool(0 info "${WORK}/ops.bmp")
expect_match("${out}" "bitCount: 4\n")
expect_match("${out}" "clrUsed: 16\n")
expect_match("${out}" "width: 10\n")
expect_match("${out}" "height: 20\n")
run_tool(1 convert "${rgb24}" "${WORK}/ops.bmp" --fit 64)
run_tool(1 convert "${rgb24}" "${WORK}/ops.bmp" --adjust lab,1,2,3)
run_tool(1 convert "${rgb24}" "${WORK}/ops.bmp" --adjust rgb,1,2)
run_tool(1 convert "${rgb24}" "${WORK}/ops.bmp" --background 12345)
run_tool(1 convert "${rgb24}" "${WORK}/ops.bmp" --rotate)
# The own TGA, PCX, PNM and XBM codecs are reached through the tool.
foreach(ext tga pcx ppm)
  run_tool(0 convert "${CORPUS}/pillow/pnm/hopper.ppm" "${WORK}/hopper.${ext}")
  run_tool(0 info "${WORK}/hopper.${ext}")
  expect_match("${out}" "width: 128\n")
  expect_match("${out}" "bitCount: 24\n")
endforeach()
run_tool(0 convert "${CORPUS}/pillow/xbm/hopper.xbm" "${WORK}/hopper.pbm")
run_tool(0 info "${WORK}/hopper.pbm")
expect_match("${out}" "formatCode: 29\n")
run_tool(2 info "${CORPUS}/pillow/tga/cross_scan_line.tga")
# JPEG and PNG through the tool: the codec table reaches both.
run_tool(0 convert "${CORPUS}/bmpsuite/g/rgb24.bmp" "${WORK}/copy.jpg" --option 90)
run_tool(0 info "${WORK}/copy.jpg")
foreach(line "formatCode: 3" "compression: 12" "width: 127" "bitCount: 24" "state: 2")
  expect_match("${out}" "${line}\n")
endforeach()
run_tool(8 convert "${CORPUS}/bmpsuite/g/rgb24.bmp" "${WORK}/negative.jpg" --option -1)
run_tool(0 convert "${CORPUS}/bmpsuite/g/pal4.bmp" "${WORK}/copy.png")
run_tool(0 info "${WORK}/copy.png")
foreach(line "formatCode: 4" "compression: 39" "bitCount: 4" "bottomUp: 1")
  expect_match("${out}" "${line}\n")
endforeach()
run_tool(0 info "${CORPUS}/pngsuite/png/basn0g16.png")
foreach(line "formatCode: 4" "width: 32" "bitCount: 8" "state: 2")
  expect_match("${out}" "${line}\n")
endforeach()
run_tool(2 info "${CORPUS}/image-rs-image-tiff/images/12bit.cropped.tiff")
# A photograph stored 2 x 1 and tagged "turn a quarter anticlockwise" is
# shown 1 x 2; info prints the tag.
run_tool(0 info "${CORPUS}/pillow/jpeg/orientation_rectangle.jpg")
foreach(line "width: 1" "height: 2" "sourceWidth: 1" "orientation: 8")
  expect_match("${out}" "${line}\n")
endforeach()

# thumbs: the exit status says whether every image is in the database. An
# image that does not decode gives its code, a line and the count.
file(MAKE_DIRECTORY "${WORK}/thumbs")
file(COPY_FILE "${CORPUS}/bmpsuite/g/pal8.bmp" "${WORK}/thumbs/good.bmp")
file(COPY_FILE "${CORPUS}/bmpsuite/b/badbitcount.bmp" "${WORK}/thumbs/broken.bmp")
foreach(pass 1 2)
  run_tool(3 thumbs "${WORK}/thumbs" --db "${WORK}/thumbs-db" --jobs 2)
  expect_match("${err}" "broken.bmp: [^\n]*\\(result 3\\)\n")
  expect_match("${err}" "1 of 2 images are not in the thumbnail database\n")
endforeach()
expect_match("${out}" "hits: 1, made: 0, failed: 1")
file(REMOVE "${WORK}/thumbs/broken.bmp")
run_tool(0 thumbs "${WORK}/thumbs" --db "${WORK}/thumbs-db")
expect_match("${out}" "hits: 1, made: 0, failed: 0")
if(NOT err MATCHES "^(\rthumbs: [0-9]+ of [0-9]+)*\n?$")
  message(FATAL_ERROR "thumbs with every image in the database wrote to stderr:\n${err}")
endif()
run_tool(0 thumbs --check --db "${WORK}/thumbs-db")
expect_match("${out}" "records: 1\n")
expect_match("${out}" "\nwhole\n")
