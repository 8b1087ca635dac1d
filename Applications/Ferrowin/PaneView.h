#pragma once
// Zoom and pan of the two image panes: which window of the source image is visible, where it is drawn in a
// pane, and the two scroll bars that pan both panes together.

namespace ferrowin {

struct ScrollBarState {
  bool visible = false;
  int maximum = 0;
  int position = 0;
};

class PaneView {
 public:
  void SetPaneSize(int width, int height) {
    paneWidth_ = width;
    paneHeight_ = height;
  }
  // A newly chosen image: a window of the pane's size from the top left, the image centred where smaller.
  void InitScrollBars(int imageWidth, int imageHeight, int zoom);
  // Recomputes the window, the bars and the drawing for zoom z (tenths).
  void UpdateZoomWindow(int zoom);
  // A bar moved: the window pans.
  void SetScrollX(int x) { horizontal_.position = x; }
  void SetScrollY(int y) { vertical_.position = y; }

  const ScrollBarState& Horizontal() const { return horizontal_; }
  const ScrollBarState& Vertical() const { return vertical_; }
  int ScrollX() const { return horizontal_.position; }
  int ScrollY() const { return vertical_.position; }
  int WindowWidth() const { return windowWidth_; }
  int WindowHeight() const { return windowHeight_; }
  // The drawing rectangle inside the pane.
  int DrawX() const { return drawX_; }
  int DrawY() const { return drawY_; }
  int DrawWidth() const { return drawWidth_; }
  int DrawHeight() const { return drawHeight_; }

 private:
  static void Update(int pane, int image, int zoom, int& window, int& draw, int& origin, ScrollBarState& bar);

  int paneWidth_ = 0, paneHeight_ = 0;
  int imageWidth_ = 0, imageHeight_ = 0;
  int windowWidth_ = 0, windowHeight_ = 0;
  int drawX_ = 0, drawY_ = 0, drawWidth_ = 0, drawHeight_ = 0;
  ScrollBarState horizontal_, vertical_;
};

}  // namespace ferrowin
