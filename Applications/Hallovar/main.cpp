/*
 * Creates the application object and returns the result of AfxWinMain.
 */
#include "Applications/Hallovar/DemoApp.h"

int main(int argc, char** argv) {
  CDemoApp app;
  return AfxWinMain(app, argc, argv);
}
