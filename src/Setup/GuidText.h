#pragma once
// The GUID text of G entries lives with the other entries' meanings.
#include "Undo/GuidText.h"
