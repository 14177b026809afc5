#pragma once
// Replaces "$" + key and "%0" in the texts of a window and every window
// below it.
#include "Setup/Pages/PageViews.h"

class CSetupObject;

void LocalizeWindowTree(const CSetupObject& setup, IWindowTree& tree, IWindowTree::Node window);
