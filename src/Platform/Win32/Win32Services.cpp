#include "Platform/Win32/Win32Services.h"

struct PlatformServices::Impl {
  Win32Registry registry;
  Win32SystemInfo system;
  Win32AccessCheck access;
  Win32Dialogs dialogs;
  Win32Session session;
  Win32Resources resources;
  Win32DirectX directx;
  Win32Drives drives;
  Win32Bitmaps bitmaps;
  Win32GameExplorer gameExplorer;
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
