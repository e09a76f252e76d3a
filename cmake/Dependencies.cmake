# The project's third-party libraries, all from Debian's packages, as imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_package(Vulkan REQUIRED)
find_package(SDL2 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

pkg_check_modules(KR_LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(KR_BLOSC REQUIRED IMPORTED_TARGET blosc)
pkg_check_modules(KR_ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(KR_LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(KR_CLIPPER REQUIRED IMPORTED_TARGET polyclipping)

add_library(kr_dep_luajit INTERFACE)
target_link_libraries(kr_dep_luajit INTERFACE PkgConfig::KR_LUAJIT)
add_library(kr::luajit ALIAS kr_dep_luajit)

add_library(kr_dep_blosc INTERFACE)
target_link_libraries(kr_dep_blosc INTERFACE PkgConfig::KR_BLOSC PkgConfig::KR_ZSTD PkgConfig::KR_LZ4)
add_library(kr::blosc ALIAS kr_dep_blosc)

add_library(kr_dep_clipper INTERFACE)
target_link_libraries(kr_dep_clipper INTERFACE PkgConfig::KR_CLIPPER)
add_library(kr::clipper ALIAS kr_dep_clipper)

# stb is header-only; the one translation unit that compiles an stb part lives in our code.
add_library(kr_dep_stb INTERFACE)
target_include_directories(kr_dep_stb SYSTEM INTERFACE /usr/include/stb)
add_library(kr::stb ALIAS kr_dep_stb)

# libtess2 ships without a header in Debian: our own declarations live in src/physics.
find_library(KR_TESS2_LIBRARY NAMES tess2-tulip-5.4 libtess2-tulip-5.4.so REQUIRED)
add_library(kr_dep_tess2 INTERFACE)
target_link_libraries(kr_dep_tess2 INTERFACE ${KR_TESS2_LIBRARY})
add_library(kr::tess2 ALIAS kr_dep_tess2)

add_library(kr_dep_vulkan INTERFACE)
target_link_libraries(kr_dep_vulkan INTERFACE Vulkan::Vulkan)
add_library(kr::vulkan ALIAS kr_dep_vulkan)

add_library(kr_dep_sdl2 INTERFACE)
target_link_libraries(kr_dep_sdl2 INTERFACE SDL2::SDL2)
add_library(kr::sdl2 ALIAS kr_dep_sdl2)

find_program(KR_GLSLC glslc REQUIRED)
find_program(KR_SPIRV_VAL spirv-val REQUIRED)
