/*
 * Treats a picture as shown once the bitmap service loads it, which is then freed at once.
 */
#include "Ui/Headless/HeadlessViews.h"

bool HeadlessDirectoryView::ShowPicture(const std::string& path, bool stretchToArea) {
  if (!bitmaps_) return false;
  BitmapHandle bitmap = bitmaps_->LoadBitmapFile(path);
  if (!bitmap) return false;
  bitmaps_->FreeBitmap(bitmap);
  picture = path;
  pictureStretched = stretchToArea;
  return true;
}
