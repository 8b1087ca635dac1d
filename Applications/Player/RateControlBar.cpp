/*
 * Shows the encoder rate as text beside a slider and lets the user change it. The slider's signals
 * are translated into scroll codes for OnScroll, which updates rate_ and the text. Rates set by
 * the program go through SetRate instead.
 */
#include "Applications/Player/RateControlBar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSlider>

#include "Applications/Player/RateText.h"
#include "Applications/Player/Resource.h"
#include "Platform/Ui/DialogControls.h"
#include "Platform/Ui/WinUser.h"

CRateControlBar::CRateControlBar(ULONG rate, QWidget* parent) : QWidget(parent), rate_(rate) {
  setObjectName("CRateControlBar");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  QFont font("MS Sans Serif", 10);
  const QFontMetrics metrics(font);
  rateText_ = new QLineEdit(this);
  SetDlgCtrlID(rateText_, ID_RATE_TEXT);
  rateText_->setReadOnly(true);
  rateText_->setFont(font);
  rateText_->setFixedWidth(35 * metrics.averageCharWidth());
  slider_ = new QSlider(Qt::Horizontal, this);
  SetDlgCtrlID(slider_, ID_RATE_SLIDER);
  slider_->setTickPosition(QSlider::TicksBelow);
  slider_->setFixedWidth(30 * metrics.averageCharWidth());
  // One slider step is 1024 bytes, so the range covers 1024 to 204800.
  slider_->setRange(1, 200);
  layout->addWidget(rateText_);
  layout->addWidget(slider_);
  layout->addStretch();
  slider_->setValue(RateSliderPosition(rate_));
  SetRateText(rate_, formatFlags_);

  connect(slider_, &QAbstractSlider::actionTriggered, this, [this](int action) {
    switch (action) {
      case QAbstractSlider::SliderToMinimum:
        OnScroll(TB_TOP);
        break;
      case QAbstractSlider::SliderToMaximum:
        OnScroll(TB_BOTTOM);
        break;
      case QAbstractSlider::SliderMove:
        OnScroll(SB_THUMBTRACK);
        break;
      default:
        // Steps in either direction share one code, because Qt has already moved sliderPosition
        // when this signal arrives.
        OnScroll(SB_LINEDOWN);
        break;
    }
  });
  connect(slider_, &QAbstractSlider::sliderReleased, this, [this] { OnScroll(TB_ENDTRACK); });
}

void CRateControlBar::SetRateText(ULONG bytes, BYTE flags) {
  rate_ = bytes;
  formatFlags_ = flags;
  rateText_->setText(RateDescription(bytes, flags));
}

// setValue does not raise actionTriggered, so OnScroll is not run and rate_ keeps the exact byte
// count even when it is no multiple of 1024.
void CRateControlBar::SetRate(ULONG bytes, BYTE flags) {
  slider_->setValue(RateSliderPosition(bytes));
  SetRateText(bytes, flags);
}

void CRateControlBar::EnableControls(bool enable) {
  rateText_->setEnabled(enable);
  slider_->setEnabled(enable);
}

void CRateControlBar::OnScroll(UINT code) {
  if (code == TB_TOP) {
    slider_->setSliderPosition(1);
    rate_ = 1024;
  } else if (code == TB_BOTTOM) {
    slider_->setSliderPosition(200);
    rate_ = 200 * 1024;
  } else if (code < TB_ENDTRACK) {
    // Reads sliderPosition, not value, which Qt updates only after the signal. Position 32 gives
    // 32 * 1024 = 32768. TB_ENDTRACK falls through and just shows the current rate again.
    rate_ = static_cast<ULONG>(slider_->sliderPosition()) * 1024;
  }
  SetRateText(rate_, formatFlags_);
}
