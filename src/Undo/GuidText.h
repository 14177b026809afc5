#pragma once
// The text form of a Game Explorer instance GUID in installation logs:
// "{%8X-%4X-%4X-%2X%2X-%2X%2X%2X%2X%2X%2X}", fields filled with blanks, not
// zeros.
#include <string>

#include "Platform/SystemServices.h"

std::string FormatGuid(const InstanceGuid& guid);
// Reads the same form (blanks or zeros); false when the text is not one.
bool ParseGuid(const std::string& text, InstanceGuid& guid);
