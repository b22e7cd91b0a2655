// test_headers.cpp - the translation unit that compiles the suites' shared precompiled headers
// (tests/tests.cmake names them); it holds no code of its own.
