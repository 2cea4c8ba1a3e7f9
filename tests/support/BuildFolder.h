#pragma once
// Where the build's programs and the source tree are, found when a test runs rather than compiled
// in: a checkout's absolute paths on the command line would make every other checkout of the
// same commit miss the compiler cache for the units that hold them.
#include <QString>

namespace tavrik::test {

// The build folder: TAVRIK_BUILD_DIR (ctest sets it), else the nearest folder at or above the
// running program's that holds CMakeCache.txt. Empty when neither names one.
QString buildFolder();
// A file of the build, given by its path inside the build folder (TAVRIK_EXE, TAVRIK_ADMIN_PATH).
QString builtFile(const char* pathInBuild);
// The source tree: TAVRIK_SOURCE_DIR (ctest sets it), else the build's CMakeCache.txt says.
QString sourceFolder();

} // namespace tavrik::test
