/*
 * Creates the application object and passes it with the command line to AfxWinMain, whose result
 * becomes the exit code.
 */
#include "Applications/Lumivet/LumivetApp.h"

int main(int argc, char** argv) {
  CLumivetApp app;
  return AfxWinMain(app, argc, argv);
}
