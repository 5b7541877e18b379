# The web build, included from the top-level CMakeLists.txt when Emscripten's toolchain is
# in use: the codec's libraries for WebAssembly, and the page made of them.
set(ZOLK_WEB_DEPS "" CACHE PATH
    "Where web/build/build.sh put zlib, libdeflate and ISA-L built for the web (include/, lib/)")
if(NOT ZOLK_WEB_DEPS)
  message(FATAL_ERROR "The web build takes its libraries from ZOLK_WEB_DEPS: run web/build/build.sh")
endif()

# SIMD in every unit (the digest lanes need it, the rest gains from it); exceptions as
# WebAssembly's own, which cost nothing until one is thrown.
set(web_options -msimd128 -mbulk-memory -fwasm-exceptions)
add_compile_options(${web_options})
add_link_options(${web_options})
include_directories(${ZOLK_WEB_DEPS}/include)
link_directories(${ZOLK_WEB_DEPS}/lib)
add_library(ZLIB::ZLIB INTERFACE IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES INTERFACE_LINK_LIBRARIES z)

add_subdirectory(platform)
add_subdirectory(codec)
add_subdirectory(settings)
add_subdirectory(app)
add_subdirectory(web)
