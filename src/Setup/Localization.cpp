/*
 * Keeps one process-wide text source; installing another returns the previous one.
 */
#include "Setup/Localization.h"

namespace {
ITextSource* gTextSource = nullptr;
}

ITextSource* GTextSource() { return gTextSource; }

ITextSource* SetTextSource(ITextSource* source) {
  ITextSource* previous = gTextSource;
  gTextSource = source;
  return previous;
}
