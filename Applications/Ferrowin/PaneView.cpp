/*
 * Computes, for each axis alike, which part of the image is visible at a zoom in tenths, where it
 * is drawn and how far its bar can move. The pane size must be set before InitScrollBars, which
 * stores the image size that later zoom changes use.
 */
#include "Applications/Ferrowin/PaneView.h"

#include <algorithm>

namespace ferrowin {

void PaneView::InitScrollBars(int imageWidth, int imageHeight, int zoom) {
  imageWidth_ = imageWidth;
  imageHeight_ = imageHeight;
  windowWidth_ = std::min(paneWidth_, imageWidth);
  windowHeight_ = std::min(paneHeight_, imageHeight);
  horizontal_ = {};
  vertical_ = {};
  UpdateZoomWindow(zoom);
}

void PaneView::Update(int pane, int image, int zoom, int& window, int& draw, int& origin,
                      ScrollBarState& bar) {
  // The centre is kept across a zoom: position 100 with window 400 has centre 300, so window 200
  // moves to position 200.
  int centre = bar.position + window / 2;
  window = pane * 10 / zoom;
  if (image < window) {
    window = image;
    centre = bar.position + image / 2;
  }
  const int oldMaximum = bar.maximum;
  // A bar at its end stays at the end.
  const bool atMaximum = bar.visible && bar.position == oldMaximum && oldMaximum > 0;
  const int maximum = std::max(0, image - window);
  bar.position = atMaximum ? maximum : std::max(0, centre - window / 2);
  bar.maximum = maximum;
  bar.position = std::clamp(bar.position, 0, maximum);
  const int zoomed = image * zoom / 10;
  if (zoomed > pane) {
    bar.visible = true;
    draw = pane;
    origin = 0;
  } else if (zoomed == pane) {
    bar.visible = false;
    draw = pane;
    origin = 0;
  } else {
    bar.visible = false;
    draw = zoomed;
    origin = (pane - zoomed) / 2;
    bar.position = 0;
  }
}

void PaneView::UpdateZoomWindow(int zoom) {
  // Zoom is a divisor in Update.
  if (zoom < 1) zoom = 1;
  Update(paneWidth_, imageWidth_, zoom, windowWidth_, drawWidth_, drawX_, horizontal_);
  Update(paneHeight_, imageHeight_, zoom, windowHeight_, drawHeight_, drawY_, vertical_);
}

}  // namespace ferrowin
