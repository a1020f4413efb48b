# orvik_version_info(<target> FILE_VERSION a b c d [PRODUCT_VERSION a b c d]
#                    [STRINGS Key Value Key Value ...] [TRANSLATION language codepage]
#                    [NO_TRANSLATION] [STRING_LANGUAGE language] [FILE_TYPE n] [NONE])
#
# Gives an executable or shared library Windows-style version information: a VS_VERSIONINFO
# blob in its ".orvik_version" section, written at build time by orvik_versiongen
# (platform/version) and read back from the file by plat::GetFileVersionInfo.
#
#   PRODUCT_VERSION  defaults to FILE_VERSION.
#   STRINGS          string-table values; "FileVersion" and "ProductVersion" default to the
#                    numbers as "a, b, c, d". Values are single lines.
#   TRANSLATION      the VarFileInfo\Translation entry, default 0x0409 1252 (US English, ANSI
#                    Latin 1); numbers in decimal or 0x-hexadecimal.
#   NO_TRANSLATION   leaves out the VarFileInfo block.
#   STRING_LANGUAGE  the string table's language when it differs from the translation's.
#   FILE_TYPE        the fixed information's file type; default 1 (application) for
#                    executables and 2 (DLL) for shared libraries.
#   NONE             no version information (the call does nothing).
# The fixed information carries flags 0 (mask 0x3F), operating system 0 and date 0.
function(orvik_version_info Target)
  cmake_parse_arguments(PARSE_ARGV 1 V "NONE;NO_TRANSLATION" "STRING_LANGUAGE;FILE_TYPE"
      "FILE_VERSION;PRODUCT_VERSION;STRINGS;TRANSLATION")
  if(V_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orvik_version_info(${Target}): unexpected arguments ${V_UNPARSED_ARGUMENTS}")
  endif()
  if(V_NONE)
    return()
  endif()
  if(NOT TARGET ${Target})
    message(FATAL_ERROR "orvik_version_info: no target ${Target}")
  endif()

  get_target_property(Type ${Target} TYPE)
  if(Type STREQUAL "EXECUTABLE")
    set(DefaultFileType 1)
  elseif(Type STREQUAL "SHARED_LIBRARY" OR Type STREQUAL "MODULE_LIBRARY")
    set(DefaultFileType 2)
  else()
    # An object in a static library is linked only when referenced, and nothing references it.
    message(FATAL_ERROR "orvik_version_info(${Target}): only executables and shared libraries carry version information")
  endif()

  list(LENGTH V_FILE_VERSION Count)
  if(NOT Count EQUAL 4)
    message(FATAL_ERROR "orvik_version_info(${Target}): FILE_VERSION needs four numbers")
  endif()
  list(JOIN V_FILE_VERSION " " Numbers)
  set(Spec "FILE_VERSION ${Numbers}\n")
  if(DEFINED V_PRODUCT_VERSION)
    list(LENGTH V_PRODUCT_VERSION Count)
    if(NOT Count EQUAL 4)
      message(FATAL_ERROR "orvik_version_info(${Target}): PRODUCT_VERSION needs four numbers")
    endif()
    list(JOIN V_PRODUCT_VERSION " " Numbers)
    string(APPEND Spec "PRODUCT_VERSION ${Numbers}\n")
  endif()
  if(DEFINED V_FILE_TYPE)
    string(APPEND Spec "FILE_TYPE ${V_FILE_TYPE}\n")
  else()
    string(APPEND Spec "FILE_TYPE ${DefaultFileType}\n")
  endif()
  if(DEFINED V_TRANSLATION)
    list(LENGTH V_TRANSLATION Count)
    if(NOT Count EQUAL 2)
      message(FATAL_ERROR "orvik_version_info(${Target}): TRANSLATION needs a language and a code page")
    endif()
    list(JOIN V_TRANSLATION " " Numbers)
    string(APPEND Spec "TRANSLATION ${Numbers}\n")
  endif()
  if(V_NO_TRANSLATION)
    string(APPEND Spec "NO_TRANSLATION\n")
  endif()
  if(DEFINED V_STRING_LANGUAGE)
    string(APPEND Spec "STRING_LANGUAGE ${V_STRING_LANGUAGE}\n")
  endif()

  list(LENGTH V_STRINGS Count)
  math(EXPR Odd "${Count} % 2")
  if(Odd)
    message(FATAL_ERROR "orvik_version_info(${Target}): STRINGS needs key and value pairs")
  endif()
  set(Index 0)
  while(Index LESS Count)
    list(GET V_STRINGS ${Index} Key)
    math(EXPR Index "${Index} + 1")
    list(GET V_STRINGS ${Index} Value)
    math(EXPR Index "${Index} + 1")
    if(Key MATCHES "[\r\n]" OR Value MATCHES "[\r\n]")
      message(FATAL_ERROR "orvik_version_info(${Target}): string ${Key} spans lines")
    endif()
    string(APPEND Spec "STRING ${Key}\n${Value}\n")
  endwhile()

  # Rewritten only when it changes, so an unchanged description does not rebuild the target.
  set(Dir ${CMAKE_CURRENT_BINARY_DIR}/orvik_version_info)
  file(WRITE ${Dir}/${Target}.version.new "${Spec}")
  configure_file(${Dir}/${Target}.version.new ${Dir}/${Target}.version COPYONLY)
  set(Source ${Dir}/${Target}_version.c)
  add_custom_command(OUTPUT ${Source}
      COMMAND orvik_versiongen ${Dir}/${Target}.version ${Source}
      DEPENDS orvik_versiongen ${Dir}/${Target}.version
      COMMENT "Writing the version information of ${Target}"
      VERBATIM)
  target_sources(${Target} PRIVATE ${Source})
endfunction()
