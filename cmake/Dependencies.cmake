# System libraries, found with pkg-config or CMake's find modules; nothing is vendored.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(TREMOR REQUIRED IMPORTED_TARGET vorbisidec)
pkg_check_modules(LIBDW REQUIRED IMPORTED_TARGET libdw)
# Used only by shared modules and fixture tools, never linked into the program.
pkg_check_modules(OPENMPT IMPORTED_TARGET libopenmpt)
pkg_check_modules(MPG123 IMPORTED_TARGET libmpg123)
pkg_check_modules(OPENJP2 IMPORTED_TARGET libopenjp2)
pkg_check_modules(VORBISFILE IMPORTED_TARGET vorbisfile vorbisenc vorbis ogg)

add_library(lumo_deps INTERFACE)
target_link_libraries(lumo_deps INTERFACE
  PkgConfig::SDL2 PkgConfig::FREETYPE PkgConfig::FONTCONFIG PkgConfig::TREMOR PkgConfig::LIBDW
  PNG::PNG JPEG::JPEG ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
