// The folders and files a test program looks things up in, as the build gives them
// (vx_test_paths in the program's CMakeLists.txt). An unknown name ends the program.
#pragma once

const char* VxTestPath(const char* name);
