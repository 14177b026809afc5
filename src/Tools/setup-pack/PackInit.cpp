// setup-pack init: a starter product that setup-pack build packs as it is.
#include <filesystem>
#include <fstream>

#include "Platform/SystemServices.h"
#include "Setup/BuiltInTexts.h"
#include "Tools/setup-pack/SetupPack.h"

namespace fs = std::filesystem;

namespace SetupPack {

namespace {

// A table field: quoted, with its quotes doubled.
std::string Quoted(const std::string& text) {
  // CSV-style quoting, so He said "hi" becomes "He said ""hi""".
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// The template lines below must stay byte-identical to the comparisons in the loop, which append
// the name or the folder to them. With name Game and publisher Acme, the loop gives
// "R:Software\Acme\Game", "I:S:Acme\Game" and "J:Game".
std::string Script(const std::string& name, const std::string& publisher) {
  const std::string folder = publisher + "\\" + name;
  const char* lines[] = {
      "; The setup script of " /* name */,
      "; Lines end with CR LF; a line that starts with \";\" is a comment.",
      "; Every line code is described in the project's docs/script.md.",
      "",
      "; The product key: an installation is recognised by it.",
      "R:Software\\" /* folder */,
      "; The default destination, below the Program Files folder.",
      "I:S:" /* folder */,
      "J:" /* name */,
      "; The Start-menu folder of the S lines.",
      "G:" /* folder */,
      "; The payload's unpacked size: setup-pack build writes it in.",
      "L:auto",
      "; The installation log for the uninstaller: it records every file and",
      "; folder of the lines below. setup-pack build --uninstaller places the",
      "; project's uninstall.exe into the payload as Uninstall.exe.",
      "U:D:Uninstall.exe:" /* name */,
      "A:" /* name */,
      "; The maker shown in the list of installed programs.",
      "Q:publisher:" /* publisher */,
      "Q:directx:no",
      "Q:openAL:no",
      "; The uninstaller that build --uninstaller places, installed.",
      "F:Uninstall.exe:Uninstall.exe",
      "",
      "; Your files: put them into payload/ and name them here, one D line per",
      "; folder and one F line per file at its top, for example",
      ";   D:Data\\:Data\\",
      ";   F:game.exe:game.exe",
      "; then a Start-menu shortcut and the launch offered at the end, which",
      "; must point at a file that a line installs:",
      ";   S:$PRODUCT_PLAY:game.exe",
      ";   E:+|D|game.exe|$PRODUCT_PLAY_NOW",
  };
  std::string script;
  for (const char* line : lines) {
    std::string text = line;
    if (text == "; The setup script of ") text += name + ".";
    if (text == "R:Software\\" || text == "I:S:" || text == "G:") text += folder;
    if (text == "J:" || text == "A:") text += name;
    // The uninstall entry is listed under the product's own name.
    if (text == "U:D:Uninstall.exe:") text += name + ":" + name;
    if (text == "Q:publisher:") text += publisher;
    // Each line ends with CR LF, as the script's own header line states.
    script += text + "\r\n";
  }
  return script;
}

// setup.csv gets one English column with a row for each built-in installer text. It then gets the
// two rows that the script's example S and E lines reach through $PRODUCT_PLAY and
// $PRODUCT_PLAY_NOW.
std::string Table(const std::string& name) {
  std::string table = "LANGUAGE,English\n";
  table += "COMMENT," + Quoted("The texts the installer shows; add a column per language") + "\n";
  size_t count = 0;
  // BuiltInTexts sets count, and the loop reads exactly that many entries.
  const BuiltInText* texts = BuiltInTexts(count);
  for (size_t i = 0; i < count; ++i)
    table += std::string(texts[i].key) + "," + Quoted(texts[i].text) + "\n";
  table += "COMMENT," + Quoted("The texts of the script: no colon and no bar in them") + "\n";
  table += "PRODUCT_PLAY," + Quoted("Play " + name) + "\n";
  table += "PRODUCT_PLAY_NOW," + Quoted("Play " + name + " now") + "\n";
  return table;
}

// A path as one word of a shell command line.
std::string Word(const std::string& path) {
  // A path is left bare when it contains no shell-special character; otherwise it goes through
  // ShellQuote.
  return path.find_first_of(" \t'\"$&;|<>()*?[]#~`\\!{}") == std::string::npos ? path
                                                                               : ShellQuote(path);
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  // The stream state after close() covers a failed open, a failed write and a failed flush.
  return static_cast<bool>(out);
}

}  // namespace

// Returns 1 after the first complaint: a bad name, an existing product, a payload folder that
// cannot be created, or a write failure. Only then does it print the build command line, with the
// programs' paths when they were found.
int Init(const InitOptions& options) {
  const fs::path dir(options.directory);
  std::string name = options.name;
  // When --name is not given, the folder's name is used. A path such as "work/Game/" normalises
  // with an empty filename, so the next line uses the parent's filename, "Game".
  if (name.empty()) name = fs::absolute(dir).lexically_normal().filename().string();
  if (name.empty()) name = fs::absolute(dir).lexically_normal().parent_path().filename().string();
  // The names go into script lines, paths and registry keys.
  for (const std::string* text : {static_cast<const std::string*>(&name), &options.publisher})
    if (text->empty() || text->find_first_of(":|\\/$%\"\r\n") != std::string::npos) {
      Complain("the name \"" + *text +
               "\" cannot be used: give --name and --publisher without : | \\ / $ % or quotes");
      return 1;
    }
  std::error_code ec;
  // Init stops if either file exists. An error while checking leaves ec set and is taken as
  // "absent".
  for (const char* file : {"setup.dat", "setup.csv"})
    if (fs::exists(dir / file, ec)) {
      Complain((dir / file).string() + " exists; init writes only a new product");
      return 1;
    }
  // This also creates dir itself. A payload folder that already exists is no error.
  fs::create_directories(dir / "payload", ec);
  if (ec) {
    Complain("cannot create " + (dir / "payload").string() + ": " + ec.message());
    return 1;
  }
  // setup.csv is written only after setup.dat succeeds.
  if (!WriteFile(dir / "setup.dat", Script(name, options.publisher)) ||
      !WriteFile(dir / "setup.csv", Table(name))) {
    Complain("cannot write into " + dir.string());
    return 1;
  }
  PlatformServices platform;
  // Searches from this tool's own module path.
  const std::string programs = FindBuiltPrograms(platform.Services().system->ModulePath());
  // When no folder was found, the bare file names are printed instead.
  const std::string stub = programs.empty() ? kStubName : (fs::path(programs) / kStubName).string();
  const std::string uninstaller =
      programs.empty() ? kUninstallerName : (fs::path(programs) / kUninstallerName).string();
  std::printf(
      "%s: a starter product \"%s\": setup.dat, setup.csv and an empty payload/.\n"
      "Put your files into payload/, name them in setup.dat, then run\n"
      "  setup-pack build --stub %s --uninstaller %s --script %s --strings %s --payload %s -o %s\n",
      dir.string().c_str(), name.c_str(), Word(stub).c_str(), Word(uninstaller).c_str(),
      Word((dir / "setup.dat").string()).c_str(), Word((dir / "setup.csv").string()).c_str(),
      Word((dir / "payload").string()).c_str(), Word((dir / "setup.exe").string()).c_str());
  if (programs.empty())
    std::printf(
        "with the paths of the project's installer (%s) and uninstaller (%s), which are built\n"
        "side by side; none was found beside setup-pack.\n",
        kStubName, kUninstallerName);
  return 0;
}

// Returns the first candidate folder that holds both the stub and the uninstaller as regular
// files, made absolute and normalised. Returns empty when toolPath is empty or no candidate
// qualifies.
std::string FindBuiltPrograms(const std::string& toolPath) {
  if (toolPath.empty()) return std::string();
  const fs::path tools = fs::path(toolPath).parent_path();
  // Beside the tool (a folder of the tools and the programs), then in a
  // build tree: <build>/src/Tools/setup-pack/ holds the tool and
  // <build>/src/App/ the programs of a Windows build; a native tool takes
  // the shipping build's, else the 64-bit one's.
  const fs::path build = tools.parent_path().parent_path().parent_path();
  const fs::path candidates[] = {tools, build / "src" / "App",
                                 build.parent_path() / "win32" / "src" / "App",
                                 build.parent_path() / "win64" / "src" / "App"};
  std::error_code ec;
  for (const fs::path& dir : candidates)
    if (fs::is_regular_file(dir / kStubName, ec) && fs::is_regular_file(dir / kUninstallerName, ec))
      return fs::absolute(dir, ec).lexically_normal().string();
  return std::string();
}

}  // namespace SetupPack
