// The version entry point that the Linux hosts look up beside mexFunction.
// MATLAB's own mex adds one, so only our builds and Octave's compile this.
// Windows hosts look up mexFunction alone, so there the file is empty.
#include "compiler.h"

#ifndef _WIN32
extern "C" PIXGRAPH_EXPORT const char *mexVersion() { return "MATLAB R14 native"; }
#endif
