// Every plug-in of plugins.txt, as built for the own host, exports exactly
// the two entry points a host looks up, under the symbol version MEX,
// mexVersion gives the version text the Linux hosts expect, and every host
// function it calls is bound at the host's symbol version v7.0.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> pluginNames() {
  std::ifstream list(std::string(PIXGRAPH_SOURCE_DIR) + "/plugins.txt");
  std::vector<std::string> names;
  std::string line;
  const std::regex entry("^([a-z_0-9]+):.*");
  std::smatch m;
  while (std::getline(list, line))
    if (std::regex_match(line, m, entry)) names.push_back(m[1]);
  return names;
}

// The defined (or, with undefined = true, the referenced) dynamic symbols,
// as nm prints them ("name@@VERSION", "name@VERSION").
std::set<std::string> dynamicSymbols(const std::string &file, bool undefined = false) {
  std::set<std::string> out;
  const std::string which = undefined ? "--undefined-only" : "--defined-only";
  FILE *nm = popen(("nm -D " + which + " '" + file + "'").c_str(), "r");
  if (!nm) return out;
  char line[512];
  while (std::fgets(line, sizeof line, nm)) {
    std::string text(line);
    const auto space = text.find_last_of(' ');
    if (space == std::string::npos) continue;
    std::string symbol = text.substr(space + 1);
    symbol.erase(symbol.find_last_not_of("\n") + 1);
    // The version node itself appears as an absolute symbol named MEX.
    if (symbol != "MEX") out.insert(symbol);
  }
  pclose(nm);
  return out;
}

}  // namespace

TEST(Exports, OnlyTheGatewayAndTheVersion) {
  const std::vector<std::string> names = pluginNames();
  ASSERT_FALSE(names.empty());
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    const std::string file = std::string(PIXGRAPH_PLUGIN_DIR) + "/" + name + ".so";
    EXPECT_EQ(dynamicSymbols(file), (std::set<std::string>{"mexFunction@@MEX", "mexVersion@@MEX"}));
    int hostCalls = 0;
    for (const std::string &symbol : dynamicSymbols(file, true)) {
      if (symbol.compare(0, 2, "mx") != 0 && symbol.compare(0, 3, "mex") != 0) continue;
      ++hostCalls;
      EXPECT_TRUE(std::regex_match(symbol, std::regex("[A-Za-z_0-9]+@v7\\.0"))) << symbol;
    }
    EXPECT_GT(hostCalls, 0);
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto version = reinterpret_cast<const char *(*)()>(dlsym(handle, "mexVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version(), "MATLAB R14 native");
    EXPECT_NE(dlsym(handle, "mexFunction"), nullptr);
    dlclose(handle);
  }
}
