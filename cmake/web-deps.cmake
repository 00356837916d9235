# The browser build's C libraries as CMake targets: the static WebAssembly libraries scripts/web-deps builds and
# installs into its prefix (build-web/deps/prefix unless KESTRIN_WEB_DEPS_PREFIX names another). Include this file
# from an emscripten build (emcmake cmake) and link the game against
#
#   webdeps::SDL2 webdeps::SDL2_image webdeps::SDL2_mixer webdeps::SDL2_ttf webdeps::freetype webdeps::zlib
#   webdeps::spng webdeps::lz4 webdeps::turbojpeg webdeps::jpeg
#
# Each target brings its include folders (SDL's include/SDL2 too, for the game's <SDL.h>) and the libraries it
# needs after it, so the link order comes out right: SDL2_ttf before freetype before zlib, SDL2_image, SDL2_mixer
# and SDL2_ttf before SDL2, spng before zlib. webdeps::SDL2 also carries the link setting SDL's emscripten audio
# relies on (-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall, the JS helpers it calls from its
# EM_ASM code); a -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE of the game's own must name them too, since emcc keeps the
# last value of a setting.
#
# Nothing here reaches for emscripten's ports (-sUSE_SDL=2 and the like), which would download.

if(TARGET webdeps::SDL2)
  return()
endif()

if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "web-deps.cmake is for the browser build: configure it with emcmake cmake")
endif()

set(KESTRIN_WEB_DEPS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build-web/deps/prefix"
    CACHE PATH "Where scripts/web-deps installed the browser build's libraries")
get_filename_component(_webdeps_prefix "${KESTRIN_WEB_DEPS_PREFIX}" ABSOLUTE)

# _webdeps_library(NAME ARCHIVE [INCLUDES dir...] [LINKS target...] [OPTIONS option...])
function(_webdeps_library name archive)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "INCLUDES;LINKS;OPTIONS")
  set(file "${_webdeps_prefix}/lib/${archive}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "web-deps: ${file} is missing; run scripts/web-deps to build the browser build's libraries")
  endif()
  set(includes "${_webdeps_prefix}/include")
  foreach(dir IN LISTS arg_INCLUDES)
    list(APPEND includes "${_webdeps_prefix}/include/${dir}")
  endforeach()
  add_library(webdeps::${name} STATIC IMPORTED GLOBAL)
  set_target_properties(webdeps::${name} PROPERTIES
    IMPORTED_LOCATION "${file}"
    INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_LINK_LIBRARIES "${arg_LINKS}"
    INTERFACE_LINK_OPTIONS "${arg_OPTIONS}")
endfunction()

_webdeps_library(zlib libz.a)
_webdeps_library(lz4 liblz4.a)
_webdeps_library(spng libspng.a LINKS webdeps::zlib)
# libturbojpeg.a holds the whole codec; libjpeg.a is the libjpeg interface for code that wants that instead.
_webdeps_library(turbojpeg libturbojpeg.a)
_webdeps_library(jpeg libjpeg.a)
_webdeps_library(freetype libfreetype.a INCLUDES freetype2 LINKS webdeps::zlib)
# SDL's audio calls these JS helpers from its EM_ASM code. They go to emcc in a file, one a line, because a '$'
# in a link option does not reach it whole through CMake's Makefile link scripts.
set(_webdeps_js_funcs "${CMAKE_BINARY_DIR}/webdeps-sdl2-js-functions.txt")
file(CONFIGURE OUTPUT "${_webdeps_js_funcs}" CONTENT [=[$autoResumeAudioContext
$dynCall
]=])
_webdeps_library(SDL2 libSDL2.a INCLUDES SDL2 OPTIONS "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${_webdeps_js_funcs}")
_webdeps_library(SDL2_image libSDL2_image.a INCLUDES SDL2 LINKS webdeps::SDL2)
_webdeps_library(SDL2_mixer libSDL2_mixer.a INCLUDES SDL2 LINKS webdeps::SDL2)
_webdeps_library(SDL2_ttf libSDL2_ttf.a INCLUDES SDL2 LINKS webdeps::freetype webdeps::SDL2)

unset(_webdeps_prefix)
unset(_webdeps_js_funcs)
