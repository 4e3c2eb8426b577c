# Entry files made by the build: a coder's program and an experiment runner
# are one line of main each, so they are written here rather than by hand,
# for the suite's own coders and for a coder added from outside alike.

# The names of the coders of the suite's one list (vocabulary/coder_list.hpp).
function(mojette_listed_coders list_file out)
  # Read whole: each line of the list ends in a backslash, which a CMake list
  # would take as escaping the separator after it.
  file(READ ${list_file} content)
  string(REGEX MATCHALL "\n *X\\([a-z0-9_]+," entries "${content}")
  set(names "")
  foreach(entry ${entries})
    string(REGEX REPLACE "^\n *X\\(([a-z0-9_]+),$" "\\1" name "${entry}")
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
  # A coder added to the list adds its program at the next build.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
endfunction()

# An executable TARGET of the files SOURCES (after the arguments) and an
# entry file written here, whose text is CONTENT.
function(mojette_add_entry target content)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  set(entry ${CMAKE_CURRENT_BINARY_DIR}/entries/${target}.cpp)
  file(CONFIGURE OUTPUT ${entry} CONTENT "${content}")
  add_executable(${target} ${entry} ${ARG_SOURCES})
endfunction()

# mojette_add_coder_program(NAME [SOURCES ...]): the program of the coder
# NAME, whose entry file runs mojette::CoderMain; SOURCES hold a coder that
# registers itself from outside the suite.
function(mojette_add_coder_program name)
  mojette_add_entry(${name}
    "// ${name}: the program of the coder ${name} (written by the build).\n#include \"coders/coder_call.hpp\"\n\nint main(int argc, char** argv) { return mojette::CoderMain(\"${name}\", argc, argv); }\n"
    ${ARGN})
endfunction()

# mojette_add_sweep(TARGET [SOURCES ...]): the experiment runner with every
# coder of the registry, those of SOURCES among them.
function(mojette_add_sweep target)
  mojette_add_entry(${target}
    "// ${target}: every chosen coder over images or folders, in process and on\n// every core, beside the standard coders (written by the build).\n#include \"coders/coder_call.hpp\"\n#include \"sweep/runner.hpp\"\n\nint main(int argc, char** argv) {\n    return sweep::SweepMain(argc, argv, [](const auto& request, const auto& image, const auto& outputs) {\n        return mojette::RunCoder(request, image, outputs);\n    });\n}\n"
    ${ARGN})
endfunction()
