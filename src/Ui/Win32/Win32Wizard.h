#pragma once
// The wizard: a property sheet in wizard mode whose pages come from the
// dialog templates and whose rules come from the page logic.
class CSetupObject;

// True when the copy page finished the wizard, false when it was cancelled.
bool RunWin32Wizard(CSetupObject& setup);
