# The browser build's libraries: built for WebAssembly from Debian's source packages by
# scripts/web-deps.sh into build/web-deps/prefix, and the header-only ones from the host's Debian
# packages. Defines the same target names the desktop build gets from find_package/pkg-config.
set(JM_WEB_PREFIX "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "The web libraries' prefix")
if(NOT EXISTS "${JM_WEB_PREFIX}/.built-libsdl2")
  message(FATAL_ERROR "web: run scripts/web-deps.sh first (no libraries in ${JM_WEB_PREFIX})")
endif()
set(W "${JM_WEB_PREFIX}")

# Header-only libraries, each from its own folder so that no other host header becomes visible.
set(JM_WEB_HOST_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
foreach(lib glm nlohmann stb)
  if(NOT EXISTS "${JM_WEB_HOST_HEADERS}/${lib}")
    file(MAKE_DIRECTORY "${JM_WEB_HOST_HEADERS}")
    file(CREATE_LINK "/usr/include/${lib}" "${JM_WEB_HOST_HEADERS}/${lib}" SYMBOLIC)
  endif()
endforeach()

function(jm_web_lib name)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS;LINK_OPTIONS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(ARG_INCLUDES)
    target_include_directories(${name} SYSTEM INTERFACE ${ARG_INCLUDES})
  endif()
  if(ARG_LIBS)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
  if(ARG_LINK_OPTIONS)
    target_link_options(${name} INTERFACE ${ARG_LINK_OPTIONS})
  endif()
  if(ARG_OPTIONS)
    target_compile_options(${name} INTERFACE ${ARG_OPTIONS})
  endif()
endfunction()

jm_web_lib(Threads::Threads)
jm_web_lib(glm::glm INCLUDES "${JM_WEB_HOST_HEADERS}")
jm_web_lib(nlohmann_json::nlohmann_json INCLUDES "${JM_WEB_HOST_HEADERS}")
jm_web_lib(ZLIB::ZLIB INCLUDES "${W}/include" LIBS "${W}/lib/libz.a")
jm_web_lib(PkgConfig::SPNG INCLUDES "${W}/include" LIBS "${W}/lib/libspng.a" "${W}/lib/libz.a"
  OPTIONS -DSPNG_STATIC)
jm_web_lib(Freetype::Freetype INCLUDES "${W}/include/freetype2" LIBS "${W}/lib/libfreetype.a" "${W}/lib/libz.a")
jm_web_lib(PkgConfig::BULLET INCLUDES "${W}/include/bullet"
  LIBS "${W}/lib/libBulletDynamics.a" "${W}/lib/libBulletCollision.a" "${W}/lib/libLinearMath.a")
jm_web_lib(SDL2::SDL2 INCLUDES "${W}/include" "${W}/include/SDL2" LIBS "${W}/lib/libSDL2.a")
# WebGL2 and OpenAL are Emscripten's own.
jm_web_lib(PkgConfig::EPOXY LINK_OPTIONS "SHELL:-s USE_WEBGL2=1" "SHELL:-s MIN_WEBGL_VERSION=2"
  "SHELL:-s MAX_WEBGL_VERSION=2")
jm_web_lib(PkgConfig::OPENAL LINK_OPTIONS -lopenal)
# stb_vorbis from the host's libstb-dev headers; engine/audio compiles its implementation for the browser.
jm_web_lib(PkgConfig::STB INCLUDES "${JM_WEB_HOST_HEADERS}/stb" OPTIONS -DJM_STB_VORBIS_IMPLEMENTATION)
