// Every plug-in of plugins.txt, as built for the own host, exports exactly
// the entry points a host looks up. On Linux: mexFunction and mexVersion under
// the symbol version MEX, mexVersion giving the version text the Linux hosts
// expect, and every host function bound at the host's symbol version v7.0.
// On Windows: mexFunction alone, and no DLL imported beyond the host and the
// system, so a plug-in needs nothing beside the host.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "plugins.h"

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

}  // namespace

#ifdef _WIN32

namespace {

struct PeTables {
  std::set<std::string> exports;        // by name
  unsigned long exportedFunctions = 0;  // by name or by ordinal alone
  std::vector<std::string> imports;     // DLL names, lower case
};

// The export and import tables of a module the loader has mapped, read
// through the headers the loader itself reads.
PeTables peTables(HMODULE module) {
  PeTables out;
  const auto *base = reinterpret_cast<const unsigned char *>(module);
  const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &ex = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (ex.Size != 0) {
    const auto *dir = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + ex.VirtualAddress);
    const auto *names = reinterpret_cast<const DWORD *>(base + dir->AddressOfNames);
    for (DWORD k = 0; k < dir->NumberOfNames; ++k)
      out.exports.insert(reinterpret_cast<const char *>(base + names[k]));
    out.exportedFunctions = dir->NumberOfFunctions;
  }
  const IMAGE_DATA_DIRECTORY &im = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (im.Size != 0) {
    for (const auto *d =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + im.VirtualAddress);
         d->Name != 0; ++d) {
      std::string name = reinterpret_cast<const char *>(base + d->Name);
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      out.imports.push_back(name);
    }
  }
  return out;
}

bool inSystemDirectory(const std::string &dll) {
  char dir[MAX_PATH];
  const UINT n = GetSystemDirectoryA(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  return GetFileAttributesA((std::string(dir) + "\\" + dll).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What the host's folder provides: the host itself and, for 32-bit MinGW,
// whose DWARF unwinder cannot be copied into each module, the shared libgcc
// and the threads DLL it needs.
bool besideTheHost(const std::string &dll) {
  if (dll == "libmexhost.dll") return true;
  return sizeof(void *) == 4 && (dll == "libgcc_s_dw2-1.dll" || dll == "libwinpthread-1.dll");
}

void expectSelfContained(const std::string &what, const PeTables &tables) {
  for (const std::string &dll : tables.imports) {
    EXPECT_TRUE(besideTheHost(dll) || inSystemDirectory(dll))
        << what << " imports " << dll << ", which is neither the host nor part of Windows";
  }
}

}  // namespace

TEST(Exports, OnlyTheGateway) {
  EXPECT_STREQ(PIXGRAPH_PLUGIN_SUFFIX, sizeof(void *) == 8 ? ".mexw64" : ".mexw32");
  const std::vector<std::string> names = pluginNames();
  ASSERT_FALSE(names.empty());
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    std::string file = pluginPath(name);
    std::replace(file.begin(), file.end(), '/', '\\');
    HMODULE module = LoadLibraryA(file.c_str());
    ASSERT_NE(module, nullptr) << file;
    const PeTables tables = peTables(module);
    EXPECT_EQ(tables.exports, (std::set<std::string>{"mexFunction"}));
    EXPECT_EQ(tables.exportedFunctions, 1u);
    EXPECT_NE(GetProcAddress(module, "mexFunction"), nullptr);
    EXPECT_NE(std::find(tables.imports.begin(), tables.imports.end(), "libmexhost.dll"),
              tables.imports.end());
    expectSelfContained(name, tables);
    FreeLibrary(module);
  }
}

TEST(Exports, TheHostNeedsOnlyWindows) {
  HMODULE host = GetModuleHandleA("libmexhost.dll");
  ASSERT_NE(host, nullptr);
  const PeTables tables = peTables(host);
  EXPECT_TRUE(tables.exports.count("mxGetPr"));
  EXPECT_TRUE(tables.exports.count("mexErrMsgIdAndTxt"));
  expectSelfContained("libmexhost.dll", tables);
  expectSelfContained("unit_tests.exe", peTables(GetModuleHandleA(nullptr)));
}

#else

namespace {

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
    const std::string file = pluginPath(name);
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

#endif
