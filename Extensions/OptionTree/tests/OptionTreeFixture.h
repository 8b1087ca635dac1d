#pragma once
// A tree on a shown, active host window with a notify window that records every notification and can veto.

#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Extensions/OptionTree/OptionTree.h"
#include "Extensions/OptionTree/ResourceStrings.h"

class OptionEditItem;
class OptionComboItem;

struct Notification {
  int code;
  OptionItem* item;
};

class NotifyRecorder : public QWidget, public WindowMessageTarget {
 public:
  explicit NotifyRecorder(QWidget* parent) : QWidget(parent) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  std::vector<int> Codes() const;
  int Count(int code) const;

  std::vector<Notification> received;
  std::map<int, LRESULT> veto;  // code -> result
  WPARAM lastControlId = 0;
};

class TreeFixture {
 public:
  explicit TreeFixture(DWORD options = 0x19, QSize size = QSize(400, 300));
  ~TreeFixture();

  OptionTree& Tree() { return *tree_; }
  OptionTreeView& View();
  NotifyRecorder& Recorder() { return *recorder_; }
  QWidget& Host() { return *host_; }

  // A category with the given children (labels); the children are plain rows unless made otherwise.
  OptionItem* AddCategory(const QString& label);
  OptionItem* AddRow(OptionItem* parent, const QString& label);
  OptionEditItem* AddEdit(OptionItem* parent, const QString& label, DWORD style = 0);
  OptionComboItem* AddCombo(OptionItem* parent, const QString& label, std::initializer_list<UINT> entries);

  // A point inside the row of item: in its label column, its value column or on the divider.
  QPoint LabelPoint(const OptionItem* item);
  QPoint ValuePoint(const OptionItem* item);
  QPoint DividerPoint(const OptionItem* item);
  void Click(QPoint point);
  void DoubleClick(QPoint point);
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Writes a picture of the host into build/screenshots.
  void Screenshot(const std::string& name);

 private:
  std::unique_ptr<QWidget> host_;
  NotifyRecorder* recorder_;
  OptionTree* tree_;
};

// String resources of the tests' entries: 100 "First", 101 "Second", 102 "A much longer third entry text".
const StringTable& TestStrings();
