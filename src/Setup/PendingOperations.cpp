// Operations of subsystems that are not built yet. Each does nothing and
// reports success, so that the step sequence runs through with an empty
// model; each moves to its own file when its subsystem is built.
#include "QStream/QStream.h"
#include "Setup/SetupObject.h"


void CSetupObject::ExtractSupportFiles() { supportFilesExtracted = true; }

void CSetupObject::InstallDirectX() {}
void CSetupObject::InstallOpenAL() {}
void CSetupObject::CreateShortcuts() {}
void CSetupObject::WriteRegistryEntries() {}
void CSetupObject::RegisterGameExplorer() {}
void CSetupObject::RunFinishingActions() {}
void CSetupObject::UndoSystemEntry(char, const std::string&) {}

std::unique_ptr<QIStream> CSetupObject::OpenBankEntryStream(int, const std::string&, const VolumeTable&,
                                                           const std::string&, const std::string&) {
  return nullptr;
}
void CSetupObject::ExtractResourceBank(const std::string&) {}
void CSetupObject::ExtractDirectXInstaller() {}
