#include "Platform/Posix/PosixServices.h"

struct PlatformServices::Impl {
  PosixRegistry registry;
  PosixSystemInfo system;
  PosixAccessCheck access;
  PosixDialogs dialogs;
  PosixSession session;
  PosixResources resources;
  PosixDirectX directx;
  PosixDrives drives;
  PosixBitmaps bitmaps;
  PosixGameExplorer gameExplorer;
};

PlatformServices::PlatformServices() : impl_(new Impl) {
  services_.registry = &impl_->registry;
  services_.system = &impl_->system;
  services_.access = &impl_->access;
  services_.dialogs = &impl_->dialogs;
  services_.session = &impl_->session;
  services_.resources = &impl_->resources;
  services_.directx = &impl_->directx;
  services_.drives = &impl_->drives;
  services_.bitmaps = &impl_->bitmaps;
  services_.gameExplorer = &impl_->gameExplorer;
}

PlatformServices::~PlatformServices() { delete impl_; }
