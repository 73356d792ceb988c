// Writes an account straight into a data folder's store, as one carried over from before the
// page's password rule may be: a password the rule refuses today (a space, Chinese characters)
// still signs in, and the sign-in tests need such accounts. The operator's user add refuses
// these passwords, so the tests plant them here instead.
//
//   account_planter DATA MOBILE NAME COMPANY   (the password on standard input, one line)
#include "accounts/Accounts.h"
#include "base/Clock.h"
#include "base/DataFolder.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: account_planter DATA MOBILE NAME COMPANY < password\n";
    return 2;
  }
  try {
    server::accounts::NewUser user;
    user.mobile = argv[2];
    user.name = argv[3];
    user.companyName = argv[4];
    std::getline(std::cin, user.password);
    server::store::Database db(server::base::ExistingDataFolder(argv[1]));
    server::accounts::Accounts(db).Add(user, server::base::SystemNow());
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "account_planter: " << error.what() << "\n";
    return 1;
  }
}
