/* The account centre's frame: the menu, the switch between its sub-pages and the welcome page's
   figures. The lists themselves are drawn by the list machinery (86-reriz-lists.js). */

var curOrder = null;
var walletTotal = 0;
var bonusPointTotal = 0;

/* The seven sub-pages drawn by the list machinery. */
var rerizListPages_ = ["myzjhorderlist", "myzjhaccountlist", "myzjhuseaddresslist", "myzjhwalletlist",
	"myzjhworkmatelist", "myzjhmyinvitelist", "myzjhmemberpointlist"];

function isRerizPageShown_(pageKey) {
	var page = document.getElementById(pageKey);
	return !!page && $(page).css("display") !== "none";
}

function callIfPresent_(name) {
	if (hasFunction_(name)) {
		window[name]();
	}
}

/* The account centre's markup and its own scripts come with the page part "account", the first
   time a sub-page is asked for; from then on a sub-page shows at once. */
function toRerizPage(pageKey) {
	needPart("account", function () {
		showRerizPage_(pageKey);
	});
}

function showRerizPage_(pageKey) {
	if (!pageKey || !document.getElementById(pageKey)) {
		return;
	}
	getIsOnline("reriz");
	curOrder = null;
	needPart("pickers", bindDateRanges_);
	needPart("charts", r());
	if (rerizListPages_.indexOf(pageKey) >= 0) {
		enterRerizList_(pageKey);
	} else {
		enterRerizPage_(pageKey);
	}
	$(".reriz_r_content_li").hide();
	$("#" + pageKey).show();
	$(".shield_scroll").hide();
}

function enterRerizList_(pageKey) {
	var page = $("#" + pageKey);
	resetDateRanges_(page);
	page.find("input").each(function () {
		if (this.id && this.id.indexOf(pageKey + "_") === 0) {
			this.value = "";
		}
	});
	switch (pageKey) {
		case "myzjhuseaddresslist":
			callIfPresent_("clearAddressForm_");
			break;
		case "myzjhwalletlist":
			if (zjhcompanyname_) {
				$("#myzjhwalletlist_zjhcompanyname_").text(zjhcompanyname_);
			}
			getRerizFront();
			callIfPresent_("getBargaintypeList");
			break;
		case "myzjhworkmatelist":
			callIfPresent_("getRoleList");
			break;
		case "myzjhmemberpointlist":
			if (zjhcompanyname_) {
				$("#myzjhmemberpointlist_zjhcompanyname_").text(zjhcompanyname_);
			}
			getRerizFront();
			callIfPresent_("getBonusBargaintypeList");
			break;
		default:
			break;
	}
	pageInfo.currentPage = 1;
	getRerizList(pageKey, 100, 1);
}

function enterRerizPage_(pageKey) {
	switch (pageKey) {
		case "myzjhmyinfolist":
			callIfPresent_("getUserInfo");
			break;
		case "myzjhcompanyinfolist":
			callIfPresent_("getOwnerInfo");
			break;
		case "myzjhmodifypwdlist":
			$("#myzjhmodifypwdlist_vo_oldPassword, #myzjhmodifypwdlist_vo_newPassword, #myzjhmodifypwdlist_vo_rePassword").val("");
			if (!checkNull(zjhloginid_)) {
				$("#myzjhmodifypwdlist_vo_loginid").val(zjhloginid_).attr("data-value", zjhloginid_);
			}
			break;
		case "myzjhfillwalletlist":
			callIfPresent_("getPresentRate");
			getRerizFront();
			$("#myzjhfillwalletlist_zjhloginid_").text(zjhloginid_ == null ? "" : zjhloginid_);
			$("#myzjhfillwalletlist_zjhcompanyname_").text(zjhcompanyname_ == null ? "" : zjhcompanyname_);
			break;
		case "myzjhredpackedlist":
			callIfPresent_("getRedPacketList");
			break;
		case "myzjhwalletregistorglist":
			$("#myzjhwalletregistorglist_vo_zjhcompanyname_").val(zjhcompanyname_ == null ? "" : zjhcompanyname_);
			break;
		default:
			break;
	}
}

function getRerizFront() {
	if (isonline_ != 1) {
		return;
	}
	jsonp_("/api/get.reriz.front?i=0", function (reply) {
		showRerizFront_(reply || {});
	});
}

function showRerizFront_(reply) {
	var onFront = isRerizPageShown_("front");
	if (onFront) {
		$("#front_zjhusername_").text(zjhusername_ == null ? "" : zjhusername_);
		$("#front_zjhloginid_").text("(" + (zjhloginid_ == null ? "" : zjhloginid_) + ")");
		$("#front_zjhcompanyname_").text(zjhcompanyname_ == null ? "" : zjhcompanyname_);
		var certified = zjhorgstatus_ == "1";
		$("#front_zjhorgstatus_").text(certified ? "【企业已认证】" : "【企业未认证】").toggleClass("color-red", !certified);
	}
	if (reply.returnCode != 1 || !reply.result) {
		return;
	}
	if (reply.result.wallet) {
		walletTotal = reply.result.wallet.totalAmount;
		if (walletTotal != null) {
			$("#myzjhwalletlist_walletTotal").text("CNY " + walletTotal);
			if (onFront) {
				$("#front_walletTotal").text(walletTotal);
			}
			$("#myzjhfillwalletlist_totalAmount").text(walletTotal);
		}
	}
	if (reply.result.bonusPoint) {
		bonusPointTotal = reply.result.bonusPoint.totalNum;
		if (bonusPointTotal != null) {
			$("#myzjhmemberpointlist_totalAmount").text(bonusPointTotal);
			if (onFront) {
				$("#front_bonusPointTotal").text(bonusPointTotal);
			}
		}
	}
}

partStep("account", function () {
	$(".reriz_content_ul .menu_a").on("click", function () {
		$(".reriz_content_ul .menu_li").removeClass("on");
		$(this).closest(".menu_li").addClass("on");
	});
});
