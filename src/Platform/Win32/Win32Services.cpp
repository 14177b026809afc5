/*
 * Keeps one instance of each Win32 service in a heap-allocated Impl that PlatformServices owns,
 * wires them into the service set on construction, and deletes them on destruction.
 */
#include "Platform/ServiceWiring.h"
#include "Platform/Win32/Win32Services.h"

struct PlatformServices::Impl {
  Win32Registry registry;
  Win32SystemInfo system;
  Win32AccessCheck access;
  Win32MessageBoxes messageBoxes;
  Win32Session session;
  Win32Resources resources;
  Win32DirectX directx;
  Win32Drives drives;
  Win32Bitmaps bitmaps;
  Win32GameExplorer gameExplorer;
  Win32DiskSpace diskSpace;
  Win32Processes processes;
  Win32RunLocks runLocks;
  Win32ShellLinks shellLinks;
  Win32ShortcutFolders shortcutFolders;
};

// WireServices receives the Impl just made, so impl_ must be initialized before services_.
PlatformServices::PlatformServices() : impl_(new Impl), services_(WireServices(*impl_)) {}

PlatformServices::~PlatformServices() { delete impl_; }
