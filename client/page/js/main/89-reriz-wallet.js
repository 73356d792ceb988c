/* The money side of the account centre: the wallet's type catalogues and export, the recharge page
   (tabs, amounts, gift, online payment with its poll), the bank-transfer registration, the red
   packets and the invitation page. The wallet and point lists are drawn by the list machinery. */

var currentTab = "bank";
var currentMoneyId = null;
var currentMoney = 0;
var presentMoney = 0;
var rprate = 0.1;
var rpmin = 10000;

/* The payment poll: every 5 s, for at most 10 minutes. */
var rechargePollMs_ = 5000;
var rechargePollLimitMs_ = 600000;

/* The query text of the registration waiting for its confirm box. */
var pendingBankRecharge_ = "";

/* Every operation here (except copying the link) is for a signed-in shipper. */
function walletAllowed_() {
	return isonline_ == 1 && zjhregtype_ == "1001";
}

/* A type map {"1": "付款", ...} as a catalogue of id/name entries, in the order of its keys. */
function typeMapCatalogue_(map) {
	return Object.keys(map).map(function (key) {
		return { id: key, name: map[key] };
	});
}

function loadTypeMap_(path, name) {
	if (!walletAllowed_()) {
		return;
	}
	jsonp_(path + "?i=0", function (reply) {
		if (reply && reply.returnCode == 1 && reply.result && typeof reply.result === "object") {
			window[name] = typeMapCatalogue_(reply.result);
		}
	});
}

function getBargaintypeList() {
	loadTypeMap_("/api/get.bargaintype.map", "bargainTypeList");
}

function getBonusBargaintypeList() {
	loadTypeMap_("/api/get.bonus.bargaintype.map", "bonusBargainTypeList");
}

/* The wallet list's filters, as a list request sends them, open the spreadsheet in window "xls". */
function exportWalletXls() {
	if (!walletAllowed_()) {
		return;
	}
	var query = queryParam_("i", 0);
	var prefix = "myzjhwalletlist_search_";
	$("#myzjhwalletlist input[type='text']").each(function () {
		if (this.id.indexOf(prefix) === 0 && !checkNull(this.value)) {
			query += "&" + queryParam_(this.id.substring("myzjhwalletlist".length + 1).replace("_", "."), this.value);
		}
	});
	window.open(window.host + "/amd/get.walletlist.xls?" + query, "xls");
}

function getPresentRate() {
	if (!walletAllowed_()) {
		return;
	}
	jsonp_("/v/ajaxCheckMobile?i=0", function (reply) {
		if (reply && reply.returnCode == 1 && reply.result) {
			rprate = reply.result.rprate;
			rpmin = reply.result.rpmin;
		}
	});
}

/* ---- Recharge page ---- */

function selectTab(tab) {
	if (!walletAllowed_() || ["bank", "alipay", "weixin"].indexOf(tab) < 0) {
		return;
	}
	currentTab = tab;
	$(".fw_tabs_ul li").removeClass("current");
	$(".fw_tabs_ul li." + tab).addClass("current");
	$(".fw_tab_div").hide();
	$("." + tab + "_div").show();
	if (tab !== "bank") {
		$("#myzjhfillwalletlist_a").text(tab === "alipay" ? "支付宝充值" : "微信充值");
	}
}

function giftFor_(money) {
	return money >= rpmin ? money * rprate : 0;
}

function selectMoney(span) {
	if (!walletAllowed_() || !span) {
		return;
	}
	$(".fw-span-amount").removeClass("sub_checked");
	$(span).addClass("sub_checked");
	currentMoneyId = span.id;
	currentMoney = Number(span.id.substring(1));
	presentMoney = toDecimal(giftFor_(currentMoney));
	$("#presentMoney").text(presentMoney);
}

function isNumberText_(text) {
	return !checkNull(text) && !isNaN(text);
}

function setMoney() {
	if (!walletAllowed_()) {
		return;
	}
	presentMoney = 0;
	currentMoneyId = null;
	currentMoney = 0;
	$(".fw-span-amount").removeClass("sub_checked");
	var text = $("#selfMoney").val();
	if (isNumberText_(text)) {
		currentMoney = toDecimal(text);
		presentMoney = giftFor_(currentMoney) > 0 ? giftFor_(currentMoney).toFixed(2) : 0;
	}
	$("#presentMoney").text(presentMoney);
}

/* Leaving the field: text that is not a number goes, a number is written to two decimals. */
function tidySelfMoney_() {
	var field = $("#selfMoney");
	var text = field.val();
	if (checkNull(text)) {
		return;
	}
	field.val(isNumberText_(text) ? String(toDecimal(text)) : "");
	setMoney();
}

function recharge(button) {
	if (!walletAllowed_() || (currentTab !== "alipay" && currentTab !== "weixin")) {
		return;
	}
	if (!(currentMoney >= 0.01)) {
		disMsg2("充值金额不能小于0.01元", button, 1500);
		return;
	}
	if (isSubmit) {
		return;
	}
	isSubmit = true;
	var tab = currentTab;
	var remark = tab === "alipay" ? "支付宝充值" : "微信充值";
	var money = currentMoney;
	var query = "?" + queryParam_("i", 0) + "&" + queryParam_("vo.fillMoney", money) + "&" +
		queryParam_("vo.n3", presentMoney) + "&" + queryParam_("vo.fillType", tab === "alipay" ? 2 : 4) + "&" +
		queryParam_("vo.remark", remark);
	jsonp_("/amd/save.wallet.detail.alipay.weixin" + query, function (reply) {
		isSubmit = false;
		if (!reply || reply.returnCode != 1) {
			disMsg2("保存失败", button, 1500);
			return;
		}
		var result = reply.result || {};
		if (result.id == null || checkNull(result.WIDout_trade_no)) {
			return;
		}
		openPaymentWindow_(tab, result.WIDout_trade_no, money, remark);
		pollPayment_(result.WIDout_trade_no, button);
	});
}

function openPaymentWindow_(tab, tradeNo, money, remark) {
	var subject = (zjhcompanyname_ == null ? "" : zjhcompanyname_) + remark;
	var address = window.host + "/wx/" + tab + "_pay.html?" + queryParam_("WIDout_trade_no", tradeNo) + "&" +
		queryParam_("WIDtotal_amount", money) + "&" + queryParam_("WIDsubject", encodeURIComponent(subject)) + "&" +
		queryParam_("WIDbody", "") + "&" + queryParam_("zsmb", zjhloginid_);
	window.open(address, "recharge", "top=0,left=0,width=" + screen.width + ",height=" + screen.height +
		",toolbar=no,menubar=no,location=no,status=no,resizable=no,scrollbars=yes");
}

/* Each recharge polls on its own until its trade is paid or its 10 minutes are up. */
function pollPayment_(tradeNo, button) {
	var done = false;
	var timer = setInterval(function () {
		jsonp_("/amd/query.weixin.alipay?" + queryParam_("i", 0) + "&" + queryParam_("out_trade_no", tradeNo), function (reply) {
			if (done || !reply || reply.returnCode != 1) {
				return;
			}
			done = true;
			clearInterval(timer);
			disMsg2("支付成功,马上返回公司钱包...", button, 1500);
			setTimeout(function () {
				toRerizPage("myzjhwalletlist");
			}, 1500);
		});
	}, rechargePollMs_);
	setTimeout(function () {
		clearInterval(timer);
	}, rechargePollLimitMs_);
}

/* ---- Bank-transfer registration ---- */

var bankRechargeChecks_ = [
	{ field: "fillMoney", empty: "充值金额不为空", number: "充值金额必须是数字" },
	{ field: "bankAccount", empty: "账号不为空" },
	{ field: "openBank", empty: "开户行不为空" },
	{ field: "accountName", empty: "户名不为空" },
	{ field: "contactTel", empty: "联系电话不为空" }
];

function saveBankRecharge(button) {
	if (!walletAllowed_()) {
		return;
	}
	var values = {};
	for (var i = 0; i < bankRechargeChecks_.length; i += 1) {
		var check = bankRechargeChecks_[i];
		var value = $("#myzjhwalletregistorglist_vo_" + check.field).val();
		if (checkNull(value)) {
			disMsg2(check.empty, button, 1500);
			return;
		}
		if (check.number && isNaN(value)) {
			disMsg2(check.number, button, 1500);
			return;
		}
		values[check.field] = value;
	}
	pendingBankRecharge_ = "?" + queryParam_("i", 0) + "&" + queryParam_("b", "addSave") + "&" +
		bankRechargeChecks_.map(function (check) {
			return queryParam_("vo." + check.field, values[check.field]);
		}).join("&") + "&" + queryParam_("vo.status", 0) + "&" + queryParam_("vo.fillType", 0);
	createConfirm("confirmSaveBankRecharge(pendingBankRecharge_)", null);
}

function confirmSaveBankRecharge(parameters) {
	if (!walletAllowed_() || isSubmit) {
		return;
	}
	isSubmit = true;
	jsonp_("/amd/fill.wallet.detail" + parameters, function (reply) {
		isSubmit = false;
		closeConfirm();
		if (reply && reply.returnCode == 1) {
			disMsg2("登记成功,等待审核...", document.getElementById("saveBankRecharge_a"), 1500);
			setTimeout(function () {
				toRerizPage("myzjhwalletlist");
			}, 1500);
		}
	});
}

/* ---- Red packets ---- */

/* The red packets the user's invitations earned: the summary and one row per packet. */
function getRedPacketList() {
	if (!walletAllowed_()) {
		return;
	}
	jsonp_("/api/get.redpacket.list?i=0", function (reply) {
		var page = $("#myzjhredpackedlist");
		page.find(".table_div ul.td__ul").remove();
		$("#myzjhredpackedlist_zjhusername_").text(zjhusername_ == null ? "" : zjhusername_);
		if (!reply || reply.returnCode != 1 || !reply.result) {
			return;
		}
		$("#myzjhredpackedlist_totalAmount").text(reply.result.totalAmount);
		var template = $("#myzjhredpackedlist_t_1").html();
		var rows = $.isArray(reply.result.rows) ? reply.result.rows : [];
		var markup = rows.map(function (row, i) {
			return template.split("__index__").join(String(i + 1)).ReplaceNew(escapedRecord_(normaliseRerizRow_($.extend({}, row))));
		});
		page.find(".table_div .th__ul").after(markup.join(""));
	});
}

/* ---- Invitations ---- */

function copyToClipboard(button) {
	var text = $("#myzjhinvitefriendlist_vo_text").val();
	if (checkNull(text) || !window.clipboardData) {
		return;
	}
	window.clipboardData.setData("Text", text);
	disMsg("复制成功", button, 1500);
}

/* The share widget's settings, read by its script, which comes from the provider's site (a build
   setting) and draws its four buttons into #share_buttons; offline they stay empty. The script
   never runs in this page: the host shows it in a view of its own over the share_buttons frame,
   as a document of the provider's site. */
var shareConfig = {
	data_track_clickback: true,
	siteNum: 4,
	sm: "ccqq,weixin,qzone,tsina",
	summary: "",
	boldNum: 1,
	shortUrl: false,
	hideMore: true
};

function shareWidgetDocument_(script) {
	var attribute = String(script).replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");
	return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body style=\"margin:0\">" +
		"<div id=\"share_buttons\"></div><script>var shareConfig = " + JSON.stringify(shareConfig).replace(/</g, "\\u003c") +
		";</" + "script><script charset=\"utf-8\" src=\"" + attribute + "\"></" + "script></body></html>";
}

function loadShareWidget_() {
	var frame = document.getElementById("share_buttons");
	if (!frame) {
		return;
	}
	var script = "@SHARE_SCRIPT_URL@?uid=" + encodeURIComponent("@SHARE_ACCOUNT_ID@");
	frame.setAttribute("data-site", script);
	frame.setAttribute("data-document", shareWidgetDocument_(script));
	tellOutsideFrame_(frame, true);
}

partStep("account", function () {
	$(".fw-span-amount").on("click", function () {
		selectMoney(this);
	});
	$("#selfMoney").on("change input", setMoney).on("blur", tidySelfMoney_);
	$("#myzjhinvitefriendlist_vo_text").val(window.host + "/api/download.drayko.exe");
	$(".fw_tab_div").hide();
	$("." + currentTab + "_div").show();
	loadShareWidget_();
});
