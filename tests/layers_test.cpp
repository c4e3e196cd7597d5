// The parts include only downward: platform <- screen <- help, print <- run,
// platform <- pages <- run and platform <- sheets <- print, run: the work and the
// sheet renderer know no screen. (Printing reaches the renderer through a painter of
// its own, in a module the program loads when it first draws sheets.) F1's help
// reaches up only through the hook the run installs, so no include is needed. The
// build holds the same table (a library per part, compiled with only the include
// paths of the parts below it), so an upward include does not compile; this test
// keeps the two alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// What each part may include besides itself.
const std::map<std::string, std::set<std::string>> allowed = {
    {"platform", {}},
    {"screen", {"platform"}},
    {"pages", {"platform"}},
    {"sheets", {"platform"}},
    {"help", {"platform", "screen"}},
    {"print", {"platform", "screen", "sheets"}},
    {"run", {"platform", "screen", "pages", "help", "print", "sheets"}},
};

// Every include of a part that leaves it for a part it may not use, as "file: include".
std::vector<std::string> upward_includes(const fs::path& root) {
  static const std::regex include_line(R"(^\s*#\s*include\s*"([a-z_]+)/[^"]+")");
  std::vector<std::string> found;
  for (const auto& [part, below] : allowed) {
    for (const auto& entry : fs::directory_iterator(root / part)) {
      std::ifstream in(entry.path());
      std::string line;
      std::smatch m;
      while (std::getline(in, line))
        if (std::regex_search(line, m, include_line) && m[1] != part && !below.contains(m[1]))
          found.push_back(entry.path().filename().string() + ": " + line);
    }
  }
  return found;
}

TEST(Layers, NoPartIncludesAPartAboveIt) {
  const fs::path root = PAGETWIN_SOURCE_DIR;
  ASSERT_TRUE(fs::is_directory(root / "platform")) << root;
  EXPECT_EQ(upward_includes(root), std::vector<std::string>{});
}

TEST(Layers, TheCheckSeesAnUpwardInclude) {
  const fs::path root = fs::temp_directory_path() / ("pagetwin-layers-" + std::to_string(getpid()));
  for (const auto& [part, below] : allowed) fs::create_directories(root / part);
  std::ofstream(root / "screen" / "menu.cpp") << "#include \"screen/menu.h\"\n#include \"platform/video.h\"\n";
  std::ofstream(root / "pages" / "split.cpp") << "  #include \"run/program.h\"\n";
  std::ofstream(root / "help" / "help_menu.cpp") << "#include \"pages/sample.h\"\n";
  EXPECT_EQ(upward_includes(root), (std::vector<std::string>{"help_menu.cpp: #include \"pages/sample.h\"",
                                                             "split.cpp:   #include \"run/program.h\""}));
  fs::remove_all(root);
}

// The parts and what each may use, as the top CMakeLists.txt's pagetwin_layer() calls
// give them.
std::map<std::string, std::set<std::string>> built_layers(const fs::path& cmake_lists) {
  static const std::regex call(R"(^\s*pagetwin_layer\(([a-z_ ]+)\))");
  std::map<std::string, std::set<std::string>> layers;
  std::ifstream in(cmake_lists);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (!std::regex_search(line, m, call)) continue;
    std::istringstream words(m[1].str());
    std::string part, below;
    words >> part;
    auto& uses = layers[part];
    while (words >> below) uses.insert(below);
  }
  return layers;
}

TEST(Layers, TheBuildHasTheSameLayers) {
  const auto built = built_layers(fs::path(PAGETWIN_SOURCE_DIR) / "CMakeLists.txt");
  ASSERT_FALSE(built.empty()) << "no pagetwin_layer() calls in CMakeLists.txt";
  EXPECT_EQ(built, allowed);
}

}  // namespace
