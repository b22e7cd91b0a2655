# libFuzzer targets for the OBJ and PNG loaders. They need clang: configure a build with
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DVANDREL_FUZZ=ON
# or simply run tests/fuzz/run, which does that and fuzzes each target for a while.
# With g++ (the default build) nothing here is built.
option(VANDREL_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(VANDREL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  foreach(target obj png)
    if(target STREQUAL "obj")
      set(module src/mesh3d.cpp)
    else()
      set(module src/texture.cpp)
    endif()
    # The loader is compiled into the target so that it carries the coverage instrumentation.
    add_executable(fuzz_${target} tests/fuzz/fuzz_${target}.cpp ${module})
    target_include_directories(fuzz_${target} PRIVATE src)
    target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined -g -O1)
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${target} PRIVATE PkgConfig::GLX PNG::PNG ZLIB::ZLIB)
  endforeach()
elseif(VANDREL_FUZZ)
  message(WARNING "VANDREL_FUZZ needs clang; the fuzz targets are skipped")
endif()
