// Where the unit tests find the plug-in files that the build produced, and a
// shared loader so each file is opened once per test program.
#ifndef PIXGRAPH_TESTS_PLUGINS_H
#define PIXGRAPH_TESTS_PLUGINS_H

#include <map>
#include <memory>
#include <string>

#include "mexhost.h"

inline const mexhost::Plugin &plugin(const std::string &name) {
  static std::map<std::string, std::unique_ptr<mexhost::Plugin>> loaded;
  auto &slot = loaded[name];
  if (!slot)
    slot = std::make_unique<mexhost::Plugin>(std::string(PIXGRAPH_PLUGIN_DIR) + "/" + name + ".so");
  return *slot;
}

#endif
