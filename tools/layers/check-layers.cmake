# Checks that the back end's includes run only downward: a file in src/<module>/ may include its own
# module and the modules listed below it, never one above. Run as `cmake -DSRC=<src folder> -P
# check-layers.cmake`; prints every offending include and fails when there is one.
#
# A module with a list PARTS_<module> is ranked inside as well: each of its files sits in one of those
# sub-folders and may include its own sub-folder and those listed below it (and, as any file of the
# module, the modules below the module).
#
# Top to bottom (keep in step with the README's Layout section). src/main.cpp stands above all.
set(LAYERS
  shell      # GTK/WebKit desktop shell
  lib        # process entry: run, setup step, clean-up, start-up documents, command table
  commands_tools  # PDF editing commands: text blocks, overlays, print preparation, OCR, the desk's async commands
  commands   # the commands
  windows    # window registry, document hand-off between windows, window placement
  ocr        # text recognition of scanned pages and the invisible text layer
  ipc        # request wire readers: option headers, bodies
  wire       # Call, Reply, Resolver, the Shell interface, AppState, handler type, runtime pools
  desk       # the desk: folder listing, known folders, file operations, thumbnails
  files      # storage: save pipeline, versions, recent files, verified replace, recovery
  xdw        # DocuWorks bridge
  update     # update support
  db         # SQLite pool and migrations
  pdf        # PDF engine, validation, geometry, appearances, page operations, PDF writer, images to PDF
  clipboard  # the image clipboard: reading and writing images through the platform clipboard
  imaging    # image decoding (libvips), PNG encoding, the image path check
  bench      # benchmark support (benchmarks only)
  qpdf       # qpdf runner
  locale     # UI locale
  paths      # data folder layout, temporary names, path helpers and validators
  platform   # seams over the operating system: file system, environment, clock, opener, clipboard, trash, child processes
  testing    # test support (tests only)
  log        # file log
  json       # strict JSON reader
  util       # text, Unicode, ids
  error      # AppError
  config     # product constants
)
# src/pdf top to bottom.
set(PARTS_pdf
  images      # images to PDF
  pages       # page operations, text blocks, overlays
  appearance  # the editor's own annotations rebuilt: shape appearances, their geometry and content
  fonts       # Japanese text functions, CID fonts, font subsets and their embedding, the FreeText fix
  write       # the small PDF writer, the libqpdf layer for whole-document writers
  engine      # PDFium engine, page-count validation, page geometry, the PDF tools
)
if(NOT SRC)
  message(FATAL_ERROR "check-layers: pass -DSRC=<src folder>")
endif()
get_filename_component(SRC ${SRC} ABSOLUTE)
list(LENGTH LAYERS count)
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.cpp ${SRC}/*.hpp ${SRC}/*.h ${SRC}/*.c)
set(faults 0)
foreach(f IN LISTS files)
  if(f STREQUAL "main.cpp")
    continue()
  endif()
  string(REGEX MATCH "^[^/]+" module ${f})
  list(FIND LAYERS ${module} rank)
  if(rank EQUAL -1)
    message(SEND_ERROR "check-layers: src/${module}/ is not in the layer list")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  set(part "")
  if(DEFINED PARTS_${module})
    string(REGEX MATCH "^[^/]+/([^/]+)/" in_part ${f})
    set(part "${CMAKE_MATCH_1}")
    list(FIND PARTS_${module} "${part}" part_rank)
    if(NOT in_part OR part_rank EQUAL -1)
      message(SEND_ERROR "check-layers: src/${f} is in none of the sub-folders listed for ${module}")
      math(EXPR faults "${faults} + 1")
      continue()
    endif()
  endif()
  file(STRINGS ${SRC}/${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"/]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"/]+)/.*" "\\1" target "${line}")
    if(target STREQUAL module)
      if(part)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"[^\"/]+/([^\"/]+)/.*" "\\1" target_part "${line}")
        list(FIND PARTS_${module} "${target_part}" target_part_rank)
        if(target_part_rank GREATER -1 AND target_part_rank LESS part_rank)
          message(SEND_ERROR
                  "check-layers: src/${f} (${module}/${part}) includes ${module}/${target_part}, a sub-folder above it")
          math(EXPR faults "${faults} + 1")
        endif()
      endif()
      continue()
    endif()
    list(FIND LAYERS ${target} target_rank)
    if(target_rank EQUAL -1)
      continue()  # not a module of ours (a generated header, say)
    endif()
    if(target_rank LESS rank)
      message(SEND_ERROR "check-layers: src/${f} (${module}) includes ${target}, a layer above it")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "check-layers: ${faults} include(s) run upward")
endif()
message(STATUS "check-layers: ${count} layers, every include runs downward")
