// callGateway: a plug-in's gateway run on the arguments of an Octave call,
// for the Octave-native build's entry (native_entry.cpp).
#ifndef PIXGRAPH_OCTAVE_NATIVE_HOST_H
#define PIXGRAPH_OCTAVE_NATIVE_HOST_H

#include <octave/oct.h>

namespace pixgraph_native {

class NativeArray;

using Gateway = void (*)(int nlhs, NativeArray *plhs[], int nrhs, const NativeArray *prhs[]);

// The outputs of gateway(nargout, ...) on args, or Octave's error "<name>:
// <text>" with the gateway's identifier.
octave_value_list callGateway(Gateway gateway, const char *name, const octave_value_list &args,
                              int nargout);

}  // namespace pixgraph_native

#endif
