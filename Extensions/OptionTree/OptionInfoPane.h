#pragma once
// The description pane under an option tree's list: the selected item's label in bold and its description.

#include <QLabel>

class OptionTree;

class OptionInfoPane : public QLabel {
 public:
  explicit OptionInfoPane(OptionTree* tree);
  // What the pane shows now (empty strings when nothing).
  QString Title() const;
  QString Text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  OptionTree* tree_;
};
