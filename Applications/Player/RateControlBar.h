#pragma once
// The rate bar of the main window: a slider of the rate in kilobytes (1 to 200) and a read-only text that
// describes the rate in megabits per second, kilobytes per frame and the compression ratio.

#include <QWidget>

#include "Platform/Base/WinTypes.h"

class QLineEdit;
class QSlider;

// Trackbar notification codes the bar reacts to.
inline constexpr UINT TB_TOP = 6;
inline constexpr UINT TB_BOTTOM = 7;
inline constexpr UINT TB_ENDTRACK = 8;

class CRateControlBar : public QWidget {
 public:
  explicit CRateControlBar(ULONG rate, QWidget* parent = nullptr);

  void SetRateText(ULONG bytes, BYTE flags);
  void SetRate(ULONG bytes, BYTE flags);
  void EnableControls(bool enable);
  // A scroll notification of the slider.
  void OnScroll(UINT code);

  ULONG Rate() const { return rate_; }
  BYTE FormatFlags() const { return formatFlags_; }
  QSlider* Slider() const { return slider_; }
  QLineEdit* Text() const { return rateText_; }

 private:
  QSlider* slider_ = nullptr;
  QLineEdit* rateText_ = nullptr;
  ULONG rate_ = 0x8000;
  BYTE formatFlags_ = 0;
};
