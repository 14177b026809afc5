#pragma once
// Expansion of %NAME% references the way Windows does it, for the systems and
// fakes that have to do it themselves.

#include <functional>
#include <string>

// Replaces every %NAME% whose value lookup finds; an unknown name, an empty
// one ("%%") and an unclosed "%" stay as written.
std::string ExpandPercentVariables(
    const std::string &text,
    const std::function<bool(const std::string &name, std::string &value)> &lookup);
