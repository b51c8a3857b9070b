# The Windows program as a folder that runs where it is unpacked: quorix.exe beside the Qt and
# MinGW runtime DLLs and the plugins Qt loads from there. `cmake --install` lays it out.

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
set_target_properties(quorix PROPERTIES WIN32_EXECUTABLE ON)
install(TARGETS quorix RUNTIME DESTINATION .)

install(IMPORTED_RUNTIME_ARTIFACTS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network DESTINATION .)
# Debian's Qt defines no plugin targets unless asked to (QT_SKIP_AUTO_PLUGIN_INCLUSION, which the
# windows preset turns off).
install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QWindowsIntegrationPlugin DESTINATION platforms)
install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QModernWindowsStylePlugin DESTINATION styles)
# Registries may redirect to https.
install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QSchannelBackendPlugin DESTINATION tls)

foreach(dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}")
    message(FATAL_ERROR "The MinGW runtime ${dll} was not found beside ${CMAKE_CXX_COMPILER}")
  endif()
  cmake_path(NORMAL_PATH path)
  install(FILES ${path} DESTINATION .)
  cmake_path(GET path PARENT_PATH dir)
  list(APPEND QUORIX_WINDOWS_DLL_DIRS ${dir})
  string(APPEND mingw_runtime "${dll}\t${path}\n")
endforeach()
# Where each runtime DLL comes from, for the licences that go with it (packaging/windows-notices.py).
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/mingw-runtime.tsv "${mingw_runtime}")

# Tests run under Wine, with the DLLs found through its search path.
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
cmake_path(GET qt_core_dll PARENT_PATH qt_bin)
list(PREPEND QUORIX_WINDOWS_DLL_DIRS ${qt_bin})
list(REMOVE_DUPLICATES QUORIX_WINDOWS_DLL_DIRS)
list(TRANSFORM QUORIX_WINDOWS_DLL_DIRS PREPEND "Z:")
string(REPLACE ";" "\\;" QUORIX_WINEPATH "${QUORIX_WINDOWS_DLL_DIRS}")

# The installer's source. wixl takes only paths relative to the source's own folder.
cmake_path(RELATIVE_PATH QUORIX_ICON BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
           OUTPUT_VARIABLE QUORIX_MSI_ICON)
configure_file(cmake/quorix.wxs.in quorix.wxs @ONLY)
