// Operations of subsystems that are not built yet. Each does nothing and
// reports success, so that the step sequence runs through with an empty
// model; each moves to its own file when its subsystem is built.
#include "Setup/SetupObject.h"



void CSetupObject::InstallDirectX() {}
void CSetupObject::InstallOpenAL() {}
void CSetupObject::CreateShortcuts() {}
void CSetupObject::WriteRegistryEntries() {}
void CSetupObject::RegisterGameExplorer() {}

