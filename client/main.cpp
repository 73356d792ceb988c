/*
 * Runs the application object; InitInstance's result becomes the exit code.
 */
#include "CdraykoApp.h"

int main(int argc, char** argv) {
  drayko::client::CdraykoApp app;
  return app.InitInstance(argc, argv);
}
