# Loader benchmark: OBJ parsing beside tinyobjloader, PNG decoding beside libpng's simplified
# API, GL uploads on their own. Run: build*/bench_loaders [files...]
add_executable(bench_loaders bench/loaders.cpp)
target_link_libraries(bench_loaders PRIVATE vandrel_core offscreen tinyobjloader PNG::PNG)
target_compile_definitions(bench_loaders PRIVATE VANDREL_RUN_DIR="${RUN_DIR}")
