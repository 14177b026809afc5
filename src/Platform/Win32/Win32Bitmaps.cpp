/*
 * Loads a bitmap from a file through the system image loader and deletes a loaded bitmap's handle,
 * ignoring null.
 */
#include "Platform/Win32/Win32Services.h"

BitmapHandle Win32Bitmaps::LoadBitmapFile(const std::string& path) {
  return LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
}

void Win32Bitmaps::FreeBitmap(BitmapHandle bitmap) {
  if (bitmap) DeleteObject(static_cast<HGDIOBJ>(bitmap));
}
