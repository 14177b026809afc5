// setup-pack init: a starter product that setup-pack build packs as it is.
#include <filesystem>
#include <fstream>

#include "Setup/BuiltInTexts.h"
#include "Tools/setup-pack/SetupPack.h"

namespace fs = std::filesystem;

namespace SetupPack {

namespace {

// A table field: quoted, with its quotes doubled.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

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
      "; The installation log for your uninstaller: it records every file and",
      "; folder of the lines below. Put your Uninstall.exe into payload/.",
      "U:D:Uninstall.exe:" /* name */,
      "A:" /* name */,
      "Q:directx:no",
      "Q:openAL:no",
      "",
      "; Your files: put them into payload/ and name them here, one D line per",
      "; folder and one F line per file at its top, for example",
      ";   D:Data\\:Data\\",
      ";   F:game.exe:game.exe",
      ";   F:Uninstall.exe:Uninstall.exe",
      "",
      "; A Start-menu shortcut and the launch offered at the end.",
      "S:$PRODUCT_PLAY:game.exe",
      "E:+|D|game.exe|$PRODUCT_PLAY_NOW",
  };
  std::string script;
  for (const char* line : lines) {
    std::string text = line;
    if (text == "; The setup script of ") text += name + ".";
    if (text == "R:Software\\" || text == "I:S:" || text == "G:") text += folder;
    if (text == "J:" || text == "A:") text += name;
    if (text == "U:D:Uninstall.exe:") text += name + ":$PRODUCT_UNINSTALL";
    script += text + "\r\n";
  }
  return script;
}

std::string Table(const std::string& name) {
  std::string table = "LANGUAGE,English\n";
  table += "COMMENT," + Quoted("The texts the installer shows; add a column per language") + "\n";
  size_t count = 0;
  const BuiltInText* texts = BuiltInTexts(count);
  for (size_t i = 0; i < count; ++i)
    table += std::string(texts[i].key) + "," + Quoted(texts[i].text) + "\n";
  table += "COMMENT," + Quoted("The texts of the script: no colon and no bar in them") + "\n";
  table += "PRODUCT_PLAY," + Quoted("Play " + name) + "\n";
  table += "PRODUCT_PLAY_NOW," + Quoted("Play " + name + " now") + "\n";
  table += "PRODUCT_UNINSTALL," + Quoted("Uninstall " + name) + "\n";
  return table;
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int Init(const InitOptions& options) {
  const fs::path dir(options.directory);
  std::string name = options.name;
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
  for (const char* file : {"setup.dat", "setup.csv"})
    if (fs::exists(dir / file, ec)) {
      Complain((dir / file).string() + " exists; init writes only a new product");
      return 1;
    }
  fs::create_directories(dir / "payload", ec);
  if (ec) {
    Complain("cannot create " + (dir / "payload").string() + ": " + ec.message());
    return 1;
  }
  if (!WriteFile(dir / "setup.dat", Script(name, options.publisher)) ||
      !WriteFile(dir / "setup.csv", Table(name))) {
    Complain("cannot write into " + dir.string());
    return 1;
  }
  std::printf(
      "%s: a starter product \"%s\": setup.dat, setup.csv and an empty payload/.\n"
      "Put your files into payload/, name them in setup.dat, then run\n"
      "  setup-pack build --stub setup.exe --script %s --strings %s --payload %s -o setup.exe\n",
      dir.string().c_str(), name.c_str(), (dir / "setup.dat").string().c_str(),
      (dir / "setup.csv").string().c_str(), (dir / "payload").string().c_str());
  return 0;
}

}  // namespace SetupPack
