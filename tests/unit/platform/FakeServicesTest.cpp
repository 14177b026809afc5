// The fakes stand in for the system in every installer test; these pin the
// parts of their behaviour those tests rely on.
#include "support/FakeServices.h"

#include <gtest/gtest.h>

TEST(FakeServices, MessageBoxesAnswerFromTheScriptThenByBoxType) {
  FakeServices fake;
  IMessageBoxes *boxes = fake.Services().messageBoxes;
  // One answer is scripted. The first Show returns it, and after that the fake answers by box
  // type: Yes for a yes/no box and OK for an OK box.
  fake.messageBoxes.answers = {kIdNo};
  EXPECT_EQ(boxes->Show("Again?", "Setup", kMbYesNo | kMbIconQuestion), kIdNo);
  EXPECT_EQ(boxes->Show("Again?", "Setup", kMbYesNo | kMbIconQuestion), kIdYes);
  EXPECT_EQ(boxes->Show("Done", "Setup", kMbOk | kMbIconExclamation), kIdOk);
  // Every call is recorded in shown, in order, with its text and type, whether its answer was
  // scripted or not.
  ASSERT_EQ(fake.messageBoxes.shown.size(), 3u);
  EXPECT_EQ(fake.messageBoxes.shown[2].text, "Done");
  EXPECT_EQ(fake.messageBoxes.shown[2].type, kMbOk | kMbIconExclamation);

  // The calls are unbalanced here. Begins and ends are counted separately, the deepest nesting is
  // kept, and the depth comes back to 0 rather than going below it.
  boxes->BeginWaitCursor();
  boxes->BeginWaitCursor();
  boxes->EndWaitCursor();
  boxes->EndWaitCursor();
  boxes->EndWaitCursor();
  EXPECT_EQ(fake.messageBoxes.waitBegins, 2);
  EXPECT_EQ(fake.messageBoxes.waitEnds, 3);
  EXPECT_EQ(fake.messageBoxes.maxWaitDepth, 2);
  EXPECT_EQ(fake.messageBoxes.waitDepth, 0);
}

TEST(FakeServices, RegistryComparesWithoutCaseAndHonoursTheBufferSize) {
  FakeServices fake;
  IRegistry *registry = fake.Services().registry;
  // The stored text has 15 characters.
  fake.registry.SetValue(RegistryRoot::LocalMachine, "Software\\Larkspire\\Vantor", "Path",
                         "C:\\Games\\Vantor");  // 15 characters
  // Keys match regardless of case, but each root is a separate store.
  EXPECT_TRUE(registry->KeyExists(RegistryRoot::LocalMachine, "SOFTWARE\\larkspire\\vantor"));
  EXPECT_FALSE(registry->KeyExists(RegistryRoot::CurrentUser, "Software\\Larkspire\\Vantor"));
  std::string data;
  // A 15-byte buffer fails and a 16-byte one succeeds, so the size must leave room for one byte
  // more than the text.
  EXPECT_FALSE(registry->ReadValue(RegistryRoot::LocalMachine, "Software\\Larkspire\\Vantor",
                                   "PATH", data, 15));
  EXPECT_TRUE(registry->ReadValue(RegistryRoot::LocalMachine, "Software\\Larkspire\\Vantor", "PATH",
                                  data, 16));
  EXPECT_EQ(data, "C:\\Games\\Vantor");
  EXPECT_FALSE(registry->ReadValue(RegistryRoot::LocalMachine, "Software\\Larkspire\\Vantor",
                                   "Other", data));
  // Every query is logged, failed ones included: two KeyExists calls and three ReadValue calls.
  EXPECT_EQ(fake.registry.keyQueries.size(), 2u);
  EXPECT_EQ(fake.registry.valueQueries.size(), 3u);
}

TEST(FakeServices, ResourcesComeFromTheSelectedModule) {
  FakeServices fake;
  IPackageResources *resources = fake.Services().resources;
  // An entry added without a module path belongs to the module searched before any SelectModule
  // call.
  fake.resources.Add("SETUP.DAT", "own");
  fake.resources.Add("SETUP.DAT", "other", "D:\\package.exe");
  fake.resources.Add("SETUP.CSV", "table", "D:\\broken.exe");
  // Once the module is marked unopenable, a Find in it fails even though a resource of that name
  // was added, and data is left as nullptr.
  fake.resources.MakeUnopenable("D:\\broken.exe");
  const unsigned char *data = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(resources->Find("SETUP.DAT", data, size));
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(data), size), "own");
  EXPECT_FALSE(resources->Find("setup.dat", data, size)) << "names are upper-cased by the caller";
  resources->SelectModule("D:\\package.exe");
  ASSERT_TRUE(resources->Find("SETUP.DAT", data, size));
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(data), size), "other");
  resources->SelectModule("D:\\broken.exe");
  EXPECT_FALSE(resources->Find("SETUP.CSV", data, size));
  EXPECT_EQ(data, nullptr);
  // Both SelectModule calls are logged.
  EXPECT_EQ(fake.resources.selectedModules.size(), 2u);
}

TEST(FakeServices, SystemExpandsItsOwnEnvironment) {
  FakeServices fake;
  fake.system.environment["ProgramFiles"] = "E:\\Apps";
  // Variable names match without case, so %PROGRAMFILES% finds ProgramFiles, and an unknown name
  // is left as written.
  EXPECT_EQ(fake.Services().system->ExpandEnvironment("%PROGRAMFILES%\\Larkspire"),
            "E:\\Apps\\Larkspire");
  EXPECT_EQ(fake.Services().system->ExpandEnvironment("%Missing%"), "%Missing%");
  // With hasTempPath switched off, TempPath reports failure.
  fake.system.hasTempPath = false;
  std::string path;
  EXPECT_FALSE(fake.Services().system->TempPath(path));
}
