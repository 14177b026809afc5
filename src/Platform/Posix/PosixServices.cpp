/*
 * PlatformServices owns one object of each native service, gathered in Impl, and hands Impl to
 * WireServices to build services_; the objects live until the destructor deletes impl_.
 */
#include "Platform/ServiceWiring.h"
#include "Platform/Posix/PosixServices.h"

struct PlatformServices::Impl {
  PosixRegistry registry;
  PosixSystemInfo system;
  PosixAccessCheck access;
  PosixMessageBoxes messageBoxes;
  PosixSession session;
  PosixResources resources;
  PosixDirectX directx;
  PosixDrives drives;
  PosixBitmaps bitmaps;
  PosixGameExplorer gameExplorer;
  PosixDiskSpace diskSpace;
  PosixProcesses processes;
  PosixRunLocks runLocks;
  PosixShellLinks shellLinks;
  PosixShortcutFolders shortcutFolders;
};

PlatformServices::PlatformServices() : impl_(new Impl), services_(WireServices(*impl_)) {}

PlatformServices::~PlatformServices() { delete impl_; }
