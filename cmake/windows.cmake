# The Windows program as a folder that runs where it is unpacked. With a static Qt (what
# packaging/windows-qt.sh builds unless given --dlls), quorix.exe is the one program file; with Qt
# built as DLLs, it sits beside the Qt and MinGW runtime DLLs and the plugins Qt loads from there.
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
if(qt_linkage STREQUAL "STATIC_LIBRARY")
  set(QUORIX_STATIC_QT ON)
endif()

# A window program as quorix.exe is built: with a static Qt, the plugins it ships are linked in (the
# image formats not: its icons are PNG, which Qt Gui reads itself), so it loads DLLs from Windows'
# own folder only (app/systemdlls.cpp), and the link drops every function and datum nothing
# reaches. Qt's own link options link the MinGW runtime in too.
function(quorix_windows_program target)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  if(QUORIX_STATIC_QT)
    qt_import_plugins(${target} NO_DEFAULT INCLUDE Qt6::QWindowsIntegrationPlugin
                      Qt6::QModernWindowsStylePlugin Qt6::QSchannelBackendPlugin)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/app/systemdlls.cpp)
    target_link_options(${target} PRIVATE -Wl,--gc-sections
                        -Wl,--require-defined=_load_config_used)
    set_target_properties(${target} PROPERTIES CXX_LINKER_LAUNCHER
      "python3;${PROJECT_SOURCE_DIR}/cmake/loadconfig.py;${CMAKE_NM};$<TARGET_FILE:${target}>")
  endif()
endfunction()
quorix_windows_program(quorix)
install(TARGETS quorix RUNTIME DESTINATION .)

if(QUORIX_STATIC_QT)
  # The runtime's static libraries, for the licences that go with what they put into quorix.exe.
  set(mingw_runtime_files libstdc++.a libgcc.a libgcc_eh.a libwinpthread.a)
else()
  install(IMPORTED_RUNTIME_ARTIFACTS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network DESTINATION .)
  # Debian's Qt defines no plugin targets unless asked to (QT_SKIP_AUTO_PLUGIN_INCLUSION, which the
  # windows preset turns off).
  install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QWindowsIntegrationPlugin DESTINATION platforms)
  install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QModernWindowsStylePlugin DESTINATION styles)
  # Registries may redirect to https.
  install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QSchannelBackendPlugin DESTINATION tls)
  set(mingw_runtime_files libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
endif()

foreach(file ${mingw_runtime_files})
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${file}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}")
    message(FATAL_ERROR "The MinGW runtime ${file} was not found beside ${CMAKE_CXX_COMPILER}")
  endif()
  cmake_path(NORMAL_PATH path)
  if(NOT QUORIX_STATIC_QT)
    install(FILES ${path} DESTINATION .)
    cmake_path(GET path PARENT_PATH dir)
    list(APPEND QUORIX_WINDOWS_DLL_DIRS ${dir})
  endif()
  string(APPEND mingw_runtime "${file}\t${path}\n")
endforeach()
# Where each part of the runtime comes from, for the licences that go with it
# (packaging/windows-notices.py).
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/mingw-runtime.tsv "${mingw_runtime}")

# Tests run under Wine, with the DLLs found through its search path.
if(NOT QUORIX_STATIC_QT)
  get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
  cmake_path(GET qt_core_dll PARENT_PATH qt_bin)
  list(PREPEND QUORIX_WINDOWS_DLL_DIRS ${qt_bin})
  list(REMOVE_DUPLICATES QUORIX_WINDOWS_DLL_DIRS)
  list(TRANSFORM QUORIX_WINDOWS_DLL_DIRS PREPEND "Z:")
  string(REPLACE ";" "\\;" QUORIX_WINEPATH "${QUORIX_WINDOWS_DLL_DIRS}")
endif()

# The installer's source. wixl takes only paths relative to the source's own folder.
cmake_path(RELATIVE_PATH QUORIX_ICON BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
           OUTPUT_VARIABLE QUORIX_MSI_ICON)
configure_file(cmake/quorix.wxs.in quorix.wxs @ONLY)
