/* Page 2 of the order wizard: container counts, the fee summary, the wallet, settlement and the
   agreement, the confirm box shared with the account centre, and the order request itself. */

var containerTypes_ = ["20GP", "40GP", "40HQ", "45HQ"];
var containerLimit_ = 1000;
var walletDeposit_ = 200;
/* How long a sent order keeps a second "确认" from sending again when no reply comes. */
var orderReplyWaitMs_ = 20000;
var orderPending_ = false;
var orderSerial_ = 0;

window.orderFeeJson = {
	walletCount: 0,
	totalFee: 0,
	price20GPP: 0,
	price20GP: 0,
	price40GP: 0,
	price40HQ: 0,
	price45HQ: 0,
	"20GP": 0,
	"40GP": 0,
	"40HQ": 0,
	"45HQ": 0,
	none20GP: "",
	none40GP: "",
	none40HQ: "",
	none45HQ: "",
	unpriced: []
};

/* Prices and counts are read as whole numbers from their leading digits. */
function wholeNumber_(id) {
	return parseInt($("#" + id).val(), 10);
}

/* A counted type whose row has no price cannot be charged: it stays out of the total and is
   listed in unpriced, which refuses the order. */
function calcPrice() {
	var fee = window.orderFeeJson;
	var total = 0;
	var unpriced = [];
	fee.price20GPP = wholeNumber_("price20GPP") || 0;
	$.each(containerTypes_, function (i, type) {
		var count = wholeNumber_("_" + type) || 0;
		var price = wholeNumber_("price" + type);
		fee[type] = count;
		fee["price" + type] = isNaN(price) ? 0 : price;
		fee["none" + type] = count > 0 ? "" : "dis_none";
		if (count > 0) {
			if (isNaN(price)) {
				unpriced.push(type);
			} else {
				total += price * count;
			}
		}
	});
	fee.totalFee = total;
	fee.unpriced = unpriced;
	$("#queryprice_neworder .orderFee").html($("#orderfee_t_1").html().ReplaceNew(fee));
	if (fee["20GP"] > 0) {
		$("#queryprice_neworder .disGP20").show();
	} else {
		$("#queryprice_neworder .disGP20").hide();
		$("#shippingTailName, #shippingTail, #doubleContainerName, #doubleContainer").val("");
	}
}

function readsAsNumber_(text) {
	return $.trim(text) !== "" && !isNaN(Number(text));
}

/* "+" stops at the limit and "-" at 0; a count typed above the limit only goes down from there. */
function stepContainerNum_(delta) {
	var box = $("#containerNum");
	var text = box.val();
	var count = 0;
	if (readsAsNumber_(text)) {
		count = Number(text) + delta;
		count = delta > 0 ? Math.min(containerLimit_, count) : Math.max(0, count);
	}
	box.val(count).change();
}

function addContainerNum(mark) {
	stepContainerNum_(1);
}

function reduceContainerNum(mark) {
	stepContainerNum_(-1);
}

function onContainerTypeChange_() {
	var stored = $("#_" + $("#containerType").val());
	var count = stored.length && stored.val() !== "" ? stored.val() : 0;
	$("#containerNum").val(count);
}

function onContainerNumChange_() {
	var box = $("#containerNum");
	var text = String(box.val());
	if (!/^\d+$/.test(text)) {
		box.val(0).change();
		return;
	}
	var type = $("#containerType").val();
	var stored = type ? $("#_" + type) : $();
	if (stored.length) {
		stored.val(text).attr("data-value", text);
	}
	calcPrice();
}

/* ---- Wallet ---- */

function getOrgWallet(reply) {
	if (isonline_ != 1 || String(zjhregtype_) !== "1001") {
		return;
	}
	if (reply === undefined) {
		ajax_("orgwallet", null);
		return;
	}
	if (reply && reply.returnCode == 1 && reply.result) {
		var amount = Number(reply.result.totalAmount);
		window.orderFeeJson.walletCount = isNaN(amount) ? 0 : amount;
	}
}

function showWalletLine_() {
	$("#queryprice_neworder ._WalletCount").html("(钱包余额：CNY " + htmlText_(window.orderFeeJson.walletCount) + ")");
}

function openOrderAgreement() {
	window.open(window.host + "/v2/views/index/orderagree.html", "createorder",
		"height=600px,width=900px,top=100px,left=100px,toolbar=no,menubar=no,scrollbars=no,resizable=no,location=no,status=no");
}

/* ---- Checks ---- */

function validStep2() {
	var fee = window.orderFeeJson;
	var countBox = $("#queryprice_neworder .em_num").get(0);
	var counted = $.grep(containerTypes_, function (type) {
		return fee[type] > 0;
	});
	if (counted.length === 0) {
		disMsg("货箱数量不为0", countBox, 2000);
		return false;
	}
	if (fee.unpriced.length > 0) {
		disMsg(fee.unpriced.join(",") + "暂无运价,不能下单", countBox, 2000);
		return false;
	}
	if (fee.totalFee === 0) {
		disMsg("总费用不为0", countBox, 2000);
		return false;
	}
	if ($("#payType0").is(":checked")) {
		var left = fee.walletCount - fee.totalFee;
		if (left < walletDeposit_) {
			disMsg("钱包余额不够支付，请先充值" + (left >= 0 ? "(需要留200元押金)" : ""), document.getElementById("payType0"), 2000);
			return false;
		}
	}
	if (!$("#agreeContact").is(":checked")) {
		disMsg("请同意协议", document.getElementById("agreeContact"), 2000);
		return false;
	}
	return true;
}

function createorderQp(button) {
	if (!validNull("neworder_page_2") || !validStep2()) {
		return;
	}
	if (isonline_ == null || isonline_ == 0) {
		disMsg("请先登录", button, 2000);
		return;
	}
	if (zjhorgstatus_ == null || zjhorgstatus_ != 1) {
		disMsg("您未通过认证,不能下单", button, 2000);
		return;
	}
	if (String(zjhregtype_) !== "1001") {
		disMsg("您不是货主,不能下单", button, 2000);
		return;
	}
	createConfirm("confirmOrder()", null);
}

/* ---- Confirm box ---- */

function createConfirm(action, message) {
	if (!action) {
		return;
	}
	$(".qp_confirm_div").remove();
	var text = message == null ? "确认提交?" : String(message);
	var box = $("<div class=\"qp_confirm_div\"></div>");
	if (text.length > 12) {
		box.addClass("fs_12");
	}
	box.append($("<div class=\"qp_confirm_msg_div\"></div>").text(text));
	box.append($("<a class=\"qp_confirm_bottom_div\" data-track=\"确认\">确认</a>").attr("onclick", action));
	box.append("<a class=\"qp_confirm_bottom_div\" onclick=\"closeConfirm()\" data-track=\"取消\">取消</a>");
	if (isie89) {
		box.corner("3px");
		box.find(".qp_confirm_bottom_div").corner("3px");
	}
	$("body").append(box);
	box.show();
}

function closeConfirm() {
	$(".qp_confirm_div").hide();
	$("#queryprice_sheld_div").hide();
}

/* ---- The order record ---- */

var orderDateFields_ = ["expectedPackingDate", "cyOpenDay", "siTime", "cyClosingTime"];

function formValue_(value) {
	value = value == null ? "" : String(value);
	return value.indexOf("请选择") >= 0 || value.indexOf("手机或者座机") >= 0 ? "" : value;
}

function selectedText_(select) {
	return $(select).find("option:selected").text();
}

/* A level whose select has no option (a city without districts) is sent with an empty id and
   an empty name. */
function addressRecord_(n) {
	var pairs = [
		["address_usage", $("#address_usage" + n).is(":checked") ? 1 : 0],
		["cofaId", $("#cofaId" + n).val()],
		["uaid", $("#uaid" + n).val()],
		["factoryName", $("#factoryName" + n).val()],
		["contactPerson", $("#contactPerson" + n).val()],
		["contactMobile", $("#contactMobile" + n).val()],
		["contactTelephone", ""]
	];
	$.each(addressLevels_, function (i, level) {
		pairs.push([level + "Id", $("#" + level + n).val() || ""]);
	});
	$.each(addressLevels_, function (i, level) {
		pairs.push([level + "Name", selectedText_("#" + level + n)]);
	});
	pairs.push(["factoryAddress", $("#factoryAddress" + n).val()]);
	return $.map(pairs, function (pair) {
		return pair[0] + "=" + (pair[1] == null ? "" : pair[1]) + "~~";
	}).join("");
}

function getCreateOrderdata() {
	var params = ["orderType=1", queryParam_("formid", token_)];
	$("#queryprice_neworder [name^='vo.']").each(function () {
		var value = formValue_($(this).val());
		if (value === "") {
			return;
		}
		if ($.inArray(this.id, orderDateFields_) >= 0) {
			value += ":00";
		}
		params.push(queryParam_(this.id, value));
	});
	params.push(queryParam_("gp20Count", $("#_20GP").val()), queryParam_("gp40Count", $("#_40GP").val()),
		queryParam_("hq40Count", $("#_40HQ").val()), queryParam_("hq45Count", $("#_45HQ").val()),
		queryParam_("gp20Price", $("#price20GP").val()), queryParam_("gp40Price", $("#price40GP").val()),
		queryParam_("hq40Price", $("#price40HQ").val()), queryParam_("hq45Price", $("#price45HQ").val()),
		queryParam_("fromTerminalCityName", selectedText_("#fromTerminalCityid")),
		queryParam_("terminalName", selectedText_("#terminalId")),
		queryParam_("payType", $("#payType0").is(":checked") ? 0 : 2));
	var records = [];
	eachAddressRow_(function (n) {
		records.push(addressRecord_(n));
	});
	if (records.length > 0) {
		params.push(queryParam_("multFactory", records.join("@@")));
	}
	return params.join("&");
}

/* A second "确认" while the order is on its way sends nothing; the wait ends with the reply, or
   when none came in time. The request itself has no time-out: jQuery would put the reply's
   callback away with it, and a reply that came later would be lost while the order stands. The
   server answers an order sent again under the same form id with the first order's number. */
function confirmOrder() {
	if (orderPending_) {
		return;
	}
	orderPending_ = true;
	var serial = ++orderSerial_;
	var release = function () {
		if (serial === orderSerial_) {
			orderPending_ = false;
		}
	};
	setTimeout(release, orderReplyWaitMs_);
	$.ajax({
		url: window.host + "/amdorder/GenConsignationOrder?i=0&" + getCreateOrderdata(),
		type: "get",
		dataType: "jsonp",
		jsonp: "callback",
		success: orderReply_,
		error: r(),
		complete: release
	});
}

function orderReply_(reply) {
	if (!reply) {
		return;
	}
	closeConfirm();
	var anchor = document.getElementById("queryprice_query_a");
	if (reply.result === true) {
		disMsg("提交成功,订单号(" + htmlText_(reply.orderNo) + ")", anchor, 3500);
		$("#queryprice_neworder").hide();
	} else {
		disMsg("提交失败,请稍后重试", anchor, 2000);
	}
}

startupStep(60, function () {
	$("#containerType").on("change", onContainerTypeChange_);
	$("#containerNum").on("change", onContainerNumChange_);
	calcPrice();
});
