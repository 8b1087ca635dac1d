/*
 * Ties numeric control ids to Qt widgets through one dynamic property, which the setter writes and
 * both lookups read back. The text functions choose the accessor by testing the widget's class in
 * a fixed order, the same for reading and writing, so text set on a control comes back from the
 * matching getter.
 */
#include "Platform/Ui/DialogControls.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* kCtrlIdProperty = "ztcDlgCtrlID";
}

void SetDlgCtrlID(QWidget* control, int id) {
  if (control) control->setProperty(kCtrlIdProperty, id);
}

// A result of 0 is ambiguous: null control, no id given, or an id that really is 0.
int GetDlgCtrlID(const QWidget* control) {
  if (!control) return 0;
  const QVariant id = control->property(kCtrlIdProperty);
  return id.isValid() ? id.toInt() : 0;
}

QWidget* GetDlgItem(const QWidget* dialog, int id) {
  if (!dialog) return nullptr;
  // The search is recursive, so controls nested in a group box are found too; with duplicate ids
  // the first one met wins.
  for (QWidget* child : dialog->findChildren<QWidget*>()) {
    const QVariant value = child->property(kCtrlIdProperty);
    // Without isValid() a lookup of id 0 would match any untagged widget, because an invalid
    // QVariant converts to 0.
    if (value.isValid() && value.toInt() == id) return child;
  }
  return nullptr;
}

QString GetWindowText(const QWidget* control) {
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* text = qobject_cast<const QPlainTextEdit*>(control)) return text->toPlainText();
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  // A null control fails each cast above and ends here with an empty string.
  return control ? control->windowTitle() : QString();
}

void SetWindowText(QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(text);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    plain->setPlainText(text);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(text);
  } else if (control) {
    control->setWindowTitle(text);
  }
}
