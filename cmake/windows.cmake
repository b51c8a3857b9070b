# The Windows program as a folder that runs where it is unpacked: quorix.exe is its one program
# file, with the static Qt that packaging/windows-qt.sh builds and the MinGW runtime linked in.
# `cmake --install` lays it out.

enable_language(RC)
set(QUORIX_ICON ${PROJECT_SOURCE_DIR}/ui/icons/quorix.ico)
set(QUORIX_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/quorix.manifest)
configure_file(cmake/quorix.manifest.in ${QUORIX_MANIFEST} @ONLY)
configure_file(cmake/quorix.rc.in quorix.rc @ONLY)
target_sources(quorix PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/quorix.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/quorix.rc PROPERTIES
                            OBJECT_DEPENDS "${QUORIX_ICON};${QUORIX_MANIFEST}")
# A MinGW-w64 that ships default-manifest.o links it into every program, next to this one.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=default-manifest.o
                OUTPUT_VARIABLE default_manifest OUTPUT_STRIP_TRAILING_WHITESPACE)
if(IS_ABSOLUTE "${default_manifest}")
  message(FATAL_ERROR "${default_manifest} would give quorix.exe a second manifest")
endif()

get_target_property(qt_linkage Qt6::Core TYPE)
if(NOT qt_linkage STREQUAL "STATIC_LIBRARY")
  message(FATAL_ERROR "quorix.exe links Qt in: build it with the Qt of packaging/windows-qt.sh")
endif()

# A window program as quorix.exe is built: the plugins it ships are linked in (the image formats
# not: its icons are PNG, which Qt Gui reads itself), so it loads DLLs from Windows' own folder
# only (app/systemdlls.cpp), and the link drops every function and datum nothing reaches. Qt's
# own link options link the MinGW runtime in too.
function(quorix_windows_program target)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  qt_import_plugins(${target} NO_DEFAULT INCLUDE Qt6::QWindowsIntegrationPlugin
                    Qt6::QModernWindowsStylePlugin Qt6::QSchannelBackendPlugin)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/app/systemdlls.cpp)
  target_link_options(${target} PRIVATE -Wl,--gc-sections -Wl,--require-defined=_load_config_used)
  set_target_properties(${target} PROPERTIES CXX_LINKER_LAUNCHER
    "python3;${PROJECT_SOURCE_DIR}/cmake/loadconfig.py;${CMAKE_NM};$<TARGET_FILE:${target}>")
endfunction()
quorix_windows_program(quorix)
install(TARGETS quorix RUNTIME DESTINATION .)

# The runtime's static libraries, for the licences that go with what they put into quorix.exe.
foreach(file libstdc++.a libgcc.a libgcc_eh.a libwinpthread.a)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${file}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}")
    message(FATAL_ERROR "The MinGW runtime ${file} was not found beside ${CMAKE_CXX_COMPILER}")
  endif()
  cmake_path(NORMAL_PATH path)
  string(APPEND mingw_runtime "${file}\t${path}\n")
endforeach()
# Where each part of the runtime comes from, for the licences that go with it
# (packaging/lib/windows-notices.py).
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/mingw-runtime.tsv "${mingw_runtime}")

# The installer's source. wixl takes only paths relative to the source's own folder.
cmake_path(RELATIVE_PATH QUORIX_ICON BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
           OUTPUT_VARIABLE QUORIX_MSI_ICON)
configure_file(cmake/quorix.wxs.in quorix.wxs @ONLY)
