# libFuzzer targets for the three file loaders: OBJ (readOBJ), PNG (decodePNG) and PDB
# (loadPDB with the sphere builder). They need clang: tests/fuzz/run configures a clang build
# in build-fuzz/ with VANDREL_FUZZ=ON, builds the three and fuzzes each from its seed corpus
# under tests/fuzz/corpus/ (the test command runs it briefly; the README's "Robustness"
# section gives the long runs). With g++ (the default build) nothing here is built.
option(VANDREL_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(VANDREL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Each loader is compiled into its target, so that it carries the coverage instrumentation.
  set(FUZZ_obj_MODULE src/mesh3d.cpp)
  set(FUZZ_obj_LIBS PkgConfig::GLX)
  set(FUZZ_png_MODULE src/texture.cpp)
  set(FUZZ_png_LIBS PkgConfig::GLX PNG::PNG ZLIB::ZLIB)
  set(FUZZ_pdb_MODULE src/pdb.cpp)
  set(FUZZ_pdb_LIBS PkgConfig::GLX)
  foreach(target obj png pdb)
    add_executable(fuzz_${target} tests/fuzz/fuzz_${target}.cpp ${FUZZ_${target}_MODULE})
    target_include_directories(fuzz_${target} PRIVATE src)
    target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined -g -O1)
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${target} PRIVATE ${FUZZ_${target}_LIBS})
  endforeach()
  # A first block of 256 bytes instead of 4 KB: inputs within the fuzzer's length limit then
  # reach the reader's refill, lines across blocks and the block's growth.
  target_compile_definitions(fuzz_obj PRIVATE OBJ_FIRST_BLOCK=256)
  add_custom_target(fuzz DEPENDS fuzz_obj fuzz_png fuzz_pdb)
elseif(VANDREL_FUZZ)
  message(WARNING "VANDREL_FUZZ needs clang; the fuzz targets are skipped")
endif()
