#pragma once
// The main dialog: a JPEG2000 and a JPEG rendition of one source BMP side by side at the same file size,
// with the scalability sliders (reduced versions of the JP2 file, each matched by a new JPEG), zoom and pan.

#include <QFrame>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Applications/Ferrowin/PaneView.h"
#include "Platform/Imaging/Gdiplus.h"
#include "Platform/Ui/Dialog.h"

class CStillCompareDlg;

// One image pane: the dialog paints it.
class CImagePane : public QFrame {
 public:
  CImagePane(std::function<void(QPainter&)> paint, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void(QPainter&)> paint_;
};

class CStillCompareDlg : public CDialog {
 public:
  CStillCompareDlg();
  ~CStillCompareDlg() override;

  // The longest wait of the reduction run for the rebuilt file to change its size (200 ms each).
  static constexpr int kReducedSizeWaits = 25;

  // The commands and steps of the comparison (public for the tests that drive them).
  void OnBrowseSource();
  void OnCompress();
  bool SoftwareEncode(UINT desiredKilobytes);
  QString RenderJp2ToBmp(const QString& jp2Path);
  QString MakeSizeMatchedJpeg(const QString& source, UINT targetKilobytes);
  void ShowJp2(const QString& path);
  void ShowJpeg(const QString& path);
  void DeriveScaledJp2(int resolution, int layers);
  void EnableScalability(bool enable);

  const QString& CompressProgram() const { return compressPath_; }
  const QString& RenderProgram() const { return renderPath_; }
  const QString& TranscodeProgram() const { return transcodePath_; }
  const QString& ShowProgram() const { return showPath_; }
  const ferrowin::PaneView& View() const { return view_; }
  // Program and parameters of every outside run so far, for the tests.
  const std::vector<std::pair<QString, QString>>& ToolRuns() const { return toolRuns_; }
  const QString& LastParameters() const { return toolRuns_.back().second; }
  DWORD ReducedSize() const { return reducedSize_; }
  const Gdiplus::Image* Jp2Image() const { return jp2Image_.get(); }
  const Gdiplus::Image* JpegImage() const { return jpegImage_.get(); }

 protected:
  void BuildControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnHScroll(UINT nSBCode, UINT nPos, QAbstractSlider* pScrollBar) override;
  void OnVScroll(UINT nSBCode, UINT nPos, QAbstractSlider* pScrollBar) override;

 private:
  void OnDesiredSizeChange();
  void ReadSettings();
  bool RunTool(const QString& program, const QString& parameters);
  bool ReduceJp2(int resolution, int layers);
  // Deletes a file the comparison writes; never the source.
  void DeleteOutput(const QString& path);
  void Status(const QString& text);
  void ApplyView();
  void RepaintPanes();
  void PaintJp2(QPainter& painter);
  void PaintJpeg(QPainter& painter);
  void Wait(DWORD milliseconds);

  QString sourcePath_;
  UINT width_ = 0, height_ = 0, bitsPerPixel_ = 0;
  float baseSize_ = 0;
  QString jp2Path_;
  UINT desiredSize_ = 32;
  int resolution_ = 5, layers_ = 6;
  DWORD reducedSize_ = 0;
  std::unique_ptr<Gdiplus::Image> jpegImage_, jp2Image_;
  int zoom_ = 10, appliedZoom_ = 10;
  ferrowin::PaneView view_;
  bool ownEdit_ = false;

  QString showPath_, transcodePath_, renderPath_, compressPath_;
  QString programFolder_;
  std::vector<std::pair<QString, QString>> toolRuns_;
  CImagePane* jp2Pane_ = nullptr;
  CImagePane* jpegPane_ = nullptr;
};
