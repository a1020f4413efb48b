# orvik_add_extio_plugin(<target> OUTPUT_NAME <file name without .so> SOURCES <files...>
#                        [LIBS <libraries...>] [DEFINES <definitions...>]
#                        [EXPORTS <C symbols...>] [EXPORT_CLASSES <C++ classes...>])
#
# An ExtIO plug-in: a MODULE library <OUTPUT_NAME>.so (no "lib" prefix) in the program folder,
# built with hidden visibility and linked with a version script, so it exports the ExtIO entry
# points it defines and nothing else: no helper of its own and no template code instantiated
# from the libraries it uses. EXPORTS adds further C symbols of the plug-in's own;
# EXPORT_CLASSES adds every member, the vtable and the type information of the named classes.
# A name listed but not defined is simply not exported (an optional entry point left out).

set(ORVIK_EXTIO_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ORVIK_EXTIO_ENTRY_POINTS
    InitHW OpenHW StartHW StopHW CloseHW SetHWLO GetHWLO GetHWSR GetStatus SetCallback
    ShowGUI HideGUI IFLimitsChanged TuneChanged ModeChanged GetTune GetFilters GetMode
    RawDataReady)

function(orvik_add_extio_plugin Target)
  cmake_parse_arguments(P "" "OUTPUT_NAME" "SOURCES;LIBS;DEFINES;EXPORTS;EXPORT_CLASSES" ${ARGN})
  if(NOT P_OUTPUT_NAME OR NOT P_SOURCES)
    message(FATAL_ERROR "orvik_add_extio_plugin(${Target}): OUTPUT_NAME and SOURCES are required")
  endif()

  set(Script "{\n  global:\n")
  foreach(Symbol IN LISTS ORVIK_EXTIO_ENTRY_POINTS P_EXPORTS)
    string(APPEND Script "    ${Symbol};\n")
  endforeach()
  if(P_EXPORT_CLASSES)
    string(APPEND Script "    extern \"C++\" {\n")
    foreach(Class IN LISTS P_EXPORT_CLASSES)
      string(APPEND Script "      ${Class}::*;\n"
                           "      \"vtable for ${Class}\";\n"
                           "      \"typeinfo for ${Class}\";\n"
                           "      \"typeinfo name for ${Class}\";\n")
    endforeach()
    string(APPEND Script "    };\n")
  endif()
  string(APPEND Script "  local: *;\n};\n")
  set(ScriptFile ${CMAKE_CURRENT_BINARY_DIR}/${Target}.exports.map)
  file(CONFIGURE OUTPUT ${ScriptFile} CONTENT "${Script}" @ONLY)

  add_library(${Target} MODULE ${P_SOURCES})
  target_include_directories(${Target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${Target} PRIVATE ${P_DEFINES})
  target_link_libraries(${Target} PRIVATE ${P_LIBS} orvik_warnings)
  # Everything unresolved is a link error here rather than a load failure in the host.
  target_link_options(${Target} PRIVATE
      "LINKER:--version-script=${ScriptFile}" "LINKER:--no-undefined")
  set_target_properties(${Target} PROPERTIES
      PREFIX ""
      SUFFIX ".so"
      OUTPUT_NAME ${P_OUTPUT_NAME}
      LIBRARY_OUTPUT_DIRECTORY ${ORVIK_PROGRAM_DIR}
      C_VISIBILITY_PRESET hidden
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON
      LINK_DEPENDS ${ScriptFile})
endfunction()
