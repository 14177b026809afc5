#pragma once
// The installation's steps in their order, as one table (kSteps in
// StepRunner.cpp). The runner is the only code that changes the current
// step: the program's start advances it to the end, the wizard's copy page
// asks it to begin the copy and advances it one step per tick.
#include <cstdint>

class CSetupObject;

enum SetupStep : int32_t {
  STEP_CHECKS = 0,
  STEP_WIZARD = 1,
  STEP_VERIFY = 5,
  STEP_COPY_BEGIN = 10,
  STEP_COPY = 11,
  STEP_COPY_END = 12,
  STEP_DIRECTX = 20,
  STEP_OPENAL = 25,
  STEP_SHORTCUTS = 30,
  STEP_REGISTRY = 40,
  STEP_GAME_EXPLORER = 45,
  STEP_WRITE_LOGS = 50,
  STEP_REPAIR_DONE = 60,
  STEP_RESULT = 100,
  STEP_END = 999,
};

class StepRunner {
 public:
  explicit StepRunner(CSetupObject& setup) : setup_(setup) {}
  StepRunner(const StepRunner&) = delete;
  StepRunner& operator=(const StepRunner&) = delete;

  int32_t Current() const { return current_; }
  // Runs the current step and moves to the one it names; false once the
  // next step is STEP_END.
  bool Advance();
  // Runs one step without moving and returns the next; a number no row
  // has leads to the result step.
  int32_t Run(int32_t step);
  // The wizard's copy page: the steps after the wizard's own begin.
  void BeginCopy() { current_ = STEP_COPY_BEGIN; }

  // One row of the table: the step and what runs it (returns the next step).
  struct Row {
    SetupStep step;
    int32_t (*run)(CSetupObject&);
  };

 private:
  static const Row kSteps[];
  CSetupObject& setup_;
  int32_t current_ = STEP_CHECKS;
};
