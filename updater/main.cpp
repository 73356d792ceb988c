/*
 * Runs CUpdateApp's InitInstance, then exits with status 0 once it returns.
 */
#include "CUpdateApp.h"

int main() {
  CUpdateApp app;
  app.InitInstance();
  return 0;
}
