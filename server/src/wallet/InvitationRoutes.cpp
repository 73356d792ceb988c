// What invitations bring: a red packet of 20 yuan for each company the user invited once it is
// certified, and the client program the invitation link offers for download.
#include "accounts/SessionRoutes.h"
#include "wallet/Money.h"
#include "wallet/WalletRoutes.h"

#include "http/ListRequest.h"

#include <algorithm>

namespace server::wallet {

namespace {

using nlohmann::json;

constexpr Fen kRedPacket = 2000;

// One packet per certified company among the user's invitees, dated by its first invitation; a
// workmate of the user's own company earns nothing.
json RedPackets(http::Call& call, http::Context& context) {
  const auto user = accounts::RequireUser(call, context);
  const auto lock = context.db.Lock();
  auto packets = context.db.Prepare(
      "SELECT u.organisation_id, MIN(i.created_at) AS invited_at FROM invitations i "
      "JOIN users u ON u.id = i.invitee_user_id JOIN organisations o ON o.id = u.organisation_id "
      "WHERE i.inviter_user_id = ?1 AND o.org_status = '1' AND u.organisation_id <> ?2 "
      "GROUP BY u.organisation_id ORDER BY invited_at, u.organisation_id");
  packets.BindAll(user.id, user.organisationId);
  json rows = json::array();
  Fen balance = 0;
  while (packets.Step()) {
    balance += kRedPacket;
    rows.push_back({{"id", packets.Int(0)},
                    {"createDate", http::LocalTimeText(packets.Int(1))},
                    {"incomings", YuanText(kRedPacket)},
                    {"outgoings", ""},
                    {"balance", YuanText(balance)}});
  }
  // Newest first, each with the balance after it.
  std::reverse(rows.begin(), rows.end());
  return http::Ok({{"totalAmount", YuanText(balance)}, {"rows", std::move(rows)}});
}

// The client program of the update folder, as a file to save.
void ClientDownload(http::Call& call, http::Context& context) {
  const auto content = http::ReplyFile::Open(context.dataFolder / "update" / "drayko.exe");
  if (!content) {
    call.Response().status = 404;
    return;
  }
  call.Response().set_header("Content-Disposition", "attachment; filename=\"drayko.exe\"");
  call.Response().set_file(content, "application/octet-stream");
}

}  // namespace

void RegisterInvitationRoutes(http::Router& router, http::Context& context) {
  router.Jsonp("/api/get.redpacket.list", [&context](http::Call& call) { return RedPackets(call, context); });
  router.Page("/api/download.drayko.exe", [&context](http::Call& call) { ClientDownload(call, context); });
}

}  // namespace server::wallet
