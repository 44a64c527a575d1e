// The Octave function of one plug-in in the Octave-native build: built once a
// plug-in with PIXGRAPH_NATIVE_NAME its name, it runs the plug-in's gateway
// through callGateway. The help text is the .m file beside the .oct file.
#include <octave/oct.h>

#include "native_host.h"

extern "C" void mexFunction(int nlhs, pixgraph_native::NativeArray *plhs[], int nrhs,
                            const pixgraph_native::NativeArray *prhs[]);

#define PIXGRAPH_STRING(x) #x
#define PIXGRAPH_NAME_TEXT(x) PIXGRAPH_STRING(x)

DEFUN_DLD(PIXGRAPH_NATIVE_NAME, args, nargout, "") {
  return pixgraph_native::callGateway(mexFunction, PIXGRAPH_NAME_TEXT(PIXGRAPH_NATIVE_NAME), args,
                                      nargout);
}
