/*
 * Runs the CSourceCreatorApp object through AfxWinMain and returns its exit code.
 */
#include "Applications/Brendavo/SourceCreatorApp.h"

int main(int argc, char** argv) {
  CSourceCreatorApp app;
  return AfxWinMain(app, argc, argv);
}
