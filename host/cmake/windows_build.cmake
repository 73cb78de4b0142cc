# The Windows build (cross-compiled with cmake/mingw-w64-x86_64.cmake): the core, the commands,
# the local agent's launcher, grants, the updater and the page server, with platform/windows/ in
# place of platform/linux/ and platform/posix/. Included by CMakeLists.txt, which stops after it.
#
# What Debian's MinGW-w64 tree lacks is replaced or left out here, never faked:
# - libsodium: the signature checks use libgcrypt (platform/windows/signature_crypto_gcrypt.cpp);
# - Brotli: the page table is compressed with zlib instead (QUORIX_PAGES_ZLIB);
# - libcurl: installer addresses are read with WinHTTP's parser; the two update downloads fail
#   with a plain cause (platform/windows/update_http_missing.cpp);
# - the web view SDK: the shell's window part fails with a plain message
#   (platform/windows/missing_web_view_shell.cpp).

set(GENERATED_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated")
configure_file(src/core/build_settings.h.in "${GENERATED_DIR}/core/build_settings.h")

# The JSON library is headers only: Debian's copy serves both builds. Only its own folder is
# put on the include path, never /usr/include with the build machine's C library.
set(JSON_INCLUDE_DIR "${CMAKE_CURRENT_BINARY_DIR}/third_party/include")
if(NOT EXISTS "${JSON_INCLUDE_DIR}/nlohmann")
  if(NOT EXISTS /usr/include/nlohmann/json.hpp)
    message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev")
  endif()
  file(MAKE_DIRECTORY "${JSON_INCLUDE_DIR}")
  file(CREATE_LINK /usr/include/nlohmann "${JSON_INCLUDE_DIR}/nlohmann" SYMBOLIC)
endif()

find_library(GCRYPT_LIBRARY NAMES libgcrypt.a gcrypt REQUIRED)
find_library(GPG_ERROR_LIBRARY NAMES libgpg-error.a gpg-error REQUIRED)
find_library(ZLIB_LIBRARY NAMES libz.a z REQUIRED)
find_path(GCRYPT_INCLUDE_DIR gcrypt.h REQUIRED)

# The page table tool runs on the build machine, so it is compiled with the build machine's
# compiler, in its zlib form.
find_program(QUORIX_NATIVE_CXX NAMES c++ g++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(NATIVE_EMBED_PAGES "${CMAKE_CURRENT_BINARY_DIR}/native/embed_pages")
add_custom_command(
  OUTPUT "${NATIVE_EMBED_PAGES}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/native"
  COMMAND ${QUORIX_NATIVE_CXX} -std=c++20 -O2 -DQUORIX_EMBED_ZLIB "${CMAKE_CURRENT_SOURCE_DIR}/tools/embed_pages.cpp" -o "${NATIVE_EMBED_PAGES}" -lz
  DEPENDS tools/embed_pages.cpp
  COMMENT "Building the page table tool for the build machine"
  VERBATIM)

file(GLOB_RECURSE WEB_OUT_FILES CONFIGURE_DEPENDS "${QUORIX_WEB_OUT}/*")
if(NOT EXISTS "${QUORIX_WEB_OUT}/index.html")
  message(FATAL_ERROR "No pages at ${QUORIX_WEB_OUT}: build the web interface first (make web)")
endif()
add_custom_command(
  OUTPUT "${GENERATED_DIR}/embedded_pages_table.cpp"
  COMMAND "${NATIVE_EMBED_PAGES}" "${QUORIX_WEB_OUT}" "${GENERATED_DIR}/embedded_pages_table.cpp"
  DEPENDS "${NATIVE_EMBED_PAGES}" ${WEB_OUT_FILES}
  COMMENT "Embedding the web pages"
  VERBATIM)

add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)

# The Linux build's libcurl, libsodium and POSIX parts stay out; their Windows counterparts are in
# platform/windows/.
file(GLOB QUORIX_CORE_SOURCES CONFIGURE_DEPENDS
  src/core/*.cpp src/commands/*.cpp src/agent/*.cpp src/grants/*.cpp src/updater/*.cpp
  src/platform/posix/output_line_splitter.cpp src/platform/windows/*.cpp)
list(FILTER QUORIX_CORE_SOURCES EXCLUDE REGEX
  "/(updater/(installer_launcher_posix|update_http|installer_url_policy|downloaded_installer|signature_crypto_sodium)|platform/windows/main_windows)\\.cpp$")
add_library(quorix_core STATIC ${QUORIX_CORE_SOURCES} "${GENERATED_DIR}/embedded_pages_table.cpp")
target_include_directories(quorix_core PUBLIC src "${GENERATED_DIR}")
target_include_directories(quorix_core SYSTEM PUBLIC "${JSON_INCLUDE_DIR}" "${GCRYPT_INCLUDE_DIR}")
# Windows 10 and newer; wide-character Windows calls throughout.
target_compile_definitions(quorix_core PUBLIC QUORIX_PAGES_ZLIB _WIN32_WINNT=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(quorix_core PUBLIC ${GCRYPT_LIBRARY} ${GPG_ERROR_LIBRARY} ${ZLIB_LIBRARY}
  winhttp bcrypt shell32 ole32 ws2_32)

add_executable(quorix src/platform/windows/main_windows.cpp)
target_link_libraries(quorix PRIVATE quorix_core)

if(QUORIX_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
