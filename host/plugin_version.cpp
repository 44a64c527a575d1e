// The version entry point that the Linux hosts look up beside mexFunction.
// MATLAB's own mex adds one, so only our builds and Octave's compile this.
// Windows hosts look up mexFunction alone, so there the file is empty.
#ifndef _WIN32
extern "C" __attribute__((visibility("default"))) const char *mexVersion() {
  return "MATLAB R14 native";
}
#endif
