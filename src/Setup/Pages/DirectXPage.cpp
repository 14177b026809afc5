/*
 * Turns the installed DirectX version and revision, each packed as a high and a low 16-bit half,
 * into the page's version text.
 */
#include "Setup/Pages/DirectXPage.h"

#include <cstdio>

#include "Setup/SetupObject.h"

std::string DirectXVersionText(const CSetupObject& setup) {
  const uint32_t version = setup.Integration().dxVersion;
  const uint32_t revision = setup.Integration().dxRevision;
  if (version == 0 && revision == 0) return setup.LocalizedText("SETUP_STR_DIRECTX_NOT_FOUND");
  // Example: version 0x00040009 with revision 0 gives major 4, minor 9 and revisionHigh 0, printed
  // as "9.0".
  const unsigned major = version >> 16, minor = version & 0xFFFF;
  const unsigned revisionHigh = revision >> 16, revisionLow = revision & 0xFFFF;
  if (major < 4) return "3";
  char text[64];
  if (major == 4)
    std::snprintf(text, sizeof text, "%u.%u", minor, revisionHigh);
  else
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", major, minor, revisionHigh, revisionLow);
  return text;
}
