# The program's compiled-in resource bundle.
#
# ostrel_add_resource_bundle(TARGET target PREFIX /resource/prefix
#                            DIRECTORY folder C_NAME name FILES globs...)
# compiles every file of `folder` matched by the globs (relative paths kept)
# into a GResource bundle under PREFIX and adds the generated C source to
# `target`. The bundle registers itself when the program is loaded; C_NAME
# names its accessor (<C_NAME>_get_resource), which code that reads the
# bundle calls so that the linker keeps it.
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

function(ostrel_add_resource_bundle)
  cmake_parse_arguments(ARG "" "TARGET;PREFIX;DIRECTORY;C_NAME" "FILES" ${ARGN})
  set(files)
  foreach(pattern ${ARG_FILES})
    file(GLOB_RECURSE matched CONFIGURE_DEPENDS RELATIVE ${ARG_DIRECTORY} ${ARG_DIRECTORY}/${pattern})
    list(APPEND files ${matched})
  endforeach()
  list(SORT files)

  set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"${ARG_PREFIX}\">\n")
  set(depends)
  foreach(file ${files})
    string(APPEND xml "    <file>${file}</file>\n")
    list(APPEND depends ${ARG_DIRECTORY}/${file})
  endforeach()
  string(APPEND xml "  </gresource>\n</gresources>\n")

  set(xml_file ${CMAKE_CURRENT_BINARY_DIR}/${ARG_C_NAME}.gresource.xml)
  file(CONFIGURE OUTPUT ${xml_file} CONTENT "${xml}")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${ARG_C_NAME}-resources.c)
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${GLIB_COMPILE_RESOURCES} --target=${source} --sourcedir=${ARG_DIRECTORY}
            --generate-source --c-name=${ARG_C_NAME} ${xml_file}
    DEPENDS ${xml_file} ${depends}
    COMMENT "Compiling the ${ARG_C_NAME} resource bundle"
    VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE ${source})
  set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-w")
endfunction()
