#pragma once
// Points a SetupServices bundle at the members of a platform's set of
// implementations (each platform's PlatformServices::Impl has one member per
// service, with the bundle's field names).
#include "Platform/SystemServices.h"

template <class Impl>
SetupServices WireServices(Impl& impl) {
  SetupServices services;
  services.registry = &impl.registry;
  services.system = &impl.system;
  services.access = &impl.access;
  services.messageBoxes = &impl.messageBoxes;
  services.session = &impl.session;
  services.resources = &impl.resources;
  services.directx = &impl.directx;
  services.drives = &impl.drives;
  services.bitmaps = &impl.bitmaps;
  services.gameExplorer = &impl.gameExplorer;
  services.diskSpace = &impl.diskSpace;
  services.processes = &impl.processes;
  services.runLocks = &impl.runLocks;
  services.shellLinks = &impl.shellLinks;
  services.shortcutFolders = &impl.shortcutFolders;
  return services;
}
