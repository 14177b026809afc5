#include "Setup/StepRunner.h"

#include "Common/AppFrame.h"
#include "Setup/SetupObject.h"

// In the order they run. Step 11 repeats while files are copied; a failure
// or a cancel anywhere goes to the result step, which rolls back. A check
// (/VERIFY) goes from step 0 to 5 and ends; a repair (/REPAIR) goes on from
// 5 to the wizard's copy page alone, and from 12 to 60.
const StepRunner::Row StepRunner::kSteps[] = {
    {STEP_CHECKS, [](CSetupObject& s) { return s.StepChecks(); }},
    {STEP_WIZARD, [](CSetupObject& s) { return s.StepWizard(); }},
    {STEP_VERIFY, [](CSetupObject& s) { return s.StepVerify(); }},
    {STEP_COPY_BEGIN, [](CSetupObject& s) { return s.StepCopyBegin(); }},
    {STEP_COPY, [](CSetupObject& s) { return s.StepCopy(); }},
    {STEP_COPY_END,
     [](CSetupObject& s) {
       s.Copies().Stop();
       // A repair copies files again and changes nothing else.
       return int32_t{s.run.mode == RunMode::Repair ? STEP_REPAIR_DONE : STEP_DIRECTX};
     }},
    {STEP_DIRECTX, [](CSetupObject& s) { return s.StepDirectX(); }},
    {STEP_OPENAL,
     [](CSetupObject& s) {
       if (s.installOpenAL) s.Integration().InstallOpenAL();
       return int32_t{STEP_SHORTCUTS};
     }},
    {STEP_SHORTCUTS,
     [](CSetupObject& s) {
       s.Integration().CreateShortcuts();
       return int32_t{STEP_REGISTRY};
     }},
    {STEP_REGISTRY,
     [](CSetupObject& s) {
       if (!s.Integration().WriteRegistryEntries()) s.result = RESULT_ERROR;
       return int32_t{STEP_GAME_EXPLORER};
     }},
    {STEP_GAME_EXPLORER,
     [](CSetupObject& s) {
       if (!s.Integration().RegisterGameExplorer()) s.result = RESULT_ERROR;
       return int32_t{STEP_WRITE_LOGS};
     }},
    {STEP_WRITE_LOGS,
     [](CSetupObject& s) {
       if (!s.Record().WriteLogs()) s.result = RESULT_ERROR;
       return int32_t{STEP_RESULT};
     }},
    {STEP_REPAIR_DONE, [](CSetupObject& s) { return s.StepRepairDone(); }},
    {STEP_RESULT, [](CSetupObject& s) { return s.StepResult(); }},
};

int32_t StepRunner::Run(int32_t step) {
  for (const Row& row : kSteps)
    if (row.step == step) return row.run(setup_);
  return STEP_RESULT;
}

bool StepRunner::Advance() {
  const int32_t from = current_;
  current_ = Run(current_);
  // Step 11 repeats once per tick while a file is copied; one line per change.
  if (current_ != from)
    GAppFrame()->LogF("Setup step %d -> %d (result %d)", from, current_, setup_.result);
  return current_ != STEP_END;
}
