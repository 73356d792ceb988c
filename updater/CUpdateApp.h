// The updater's application object: reads what it works on, checks it and runs the dialog.
#pragma once

class CUpdateApp {
 public:
  // Returns false in all cases: the program ends when the dialog (or a start-up error box) has
  // closed.
  bool InitInstance();
};
