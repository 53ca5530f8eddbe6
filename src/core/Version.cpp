/*
 * Hands out the build's version string; compiling without it stops.
 */
#include "core/Version.h"

#ifndef TESSALINE_VERSION
#error "TESSALINE_VERSION comes from the build (CMakeLists.txt)"
#endif

namespace tess {

const char* Version() { return TESSALINE_VERSION; }

}  // namespace tess
