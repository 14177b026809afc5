// System integration after the copy: DirectX, OpenAL, shortcuts, registry
// entries, Game Explorer, and the finishing actions. None is built yet: each
// does nothing and reports success, so the step sequence runs through; each
// moves to a file of its own when it is built.
#include "Setup/SetupObject.h"

void CSetupObject::InstallDirectX() {}
void CSetupObject::InstallOpenAL() {}
void CSetupObject::CreateShortcuts() {}
void CSetupObject::WriteRegistryEntries() {}
void CSetupObject::RegisterGameExplorer() {}

