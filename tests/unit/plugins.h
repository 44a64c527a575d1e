// Where the unit tests find the plug-in files that the build produced
// (<name>.so, <name>.mexw32 or <name>.mexw64), and a shared loader so each
// file is opened once per test program.
#ifndef PIXGRAPH_TESTS_PLUGINS_H
#define PIXGRAPH_TESTS_PLUGINS_H

#include <map>
#include <memory>
#include <string>

#include "mexhost.h"

inline std::string pluginPath(const std::string &name) {
  return std::string(PIXGRAPH_PLUGIN_DIR) + "/" + name + PIXGRAPH_PLUGIN_SUFFIX;
}

inline const mexhost::Plugin &plugin(const std::string &name) {
  static std::map<std::string, std::unique_ptr<mexhost::Plugin>> loaded;
  auto &slot = loaded[name];
  if (!slot) slot = std::make_unique<mexhost::Plugin>(pluginPath(name));
  return *slot;
}

#endif
