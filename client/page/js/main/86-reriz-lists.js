/* The paged lists of the account centre (and the world-port list): the list request, the rows
   from each list's template, the page-number strip, the pager and the filters. */

var orderStatusList = [{ id: "1", name: "待接收" }, { id: "2", name: "已接收" }, { id: "3", name: "已打单" },
	{ id: "4", name: "已派车" }, { id: "5", name: "提柜中" }, { id: "6", name: "在途中" }, { id: "7", name: "已到厂" },
	{ id: "8", name: "返程中" }, { id: "9", name: "已完成" }];
var payTypeList = [{ id: "0", name: "钱包" }, { id: "2", name: "合同月结" }];
var verificationList = [{ id: "0", name: "待结算" }, { id: "2", name: "已结算" }];
var bargainTypeList = [{ id: "1", name: "付款" }, { id: "2", name: "赠送" }, { id: "3", name: "充值" }, { id: "4", name: "退款" }];
var bonusBargainTypeList = [{ id: "2", name: "下单" }];
var roleList = [];

/* Rows per page; every other list shows 10. */
var rerizPageSizes_ = { myzjhuseaddresslist: 9, myzjhwalletlist: 9, myzjhmemberpointlist: 9, myzjhworkmatelist: 8 };

function getRerizList(listKey, listType, pageNo) {
	if (!listKey) {
		return;
	}
	if (listType != null) {
		ListType = listType;
	}
	if (pageNo) {
		pageInfo.currentPage = pageNo;
	}
	var query = "?" + queryParam_("ListType", ListType) + "&" +
		queryParam_("pager.pageSize", rerizPageSizes_[listKey] || 10) + "&" +
		queryParam_("pager.currentPage", pageInfo.currentPage);
	if (listKey === "myzjhaccountlist") {
		query += "&" + queryParam_("search.orderStatus", 9);
	}
	var prefix = listKey + "_search_";
	$("#" + listKey + " input[type='text']").each(function () {
		if (this.id.indexOf(prefix) === 0 && !checkNull(this.value)) {
			query += "&" + queryParam_(this.id.substring(listKey.length + 1).replace("_", "."), this.value);
		}
	});
	ajax_(listKey, { params: query });
	curOrder = null;
}

function getRerizList_(listKey, reply) {
	if (!reply || $.isEmptyObject(reply)) {
		return;
	}
	var page = $("#" + listKey);
	page.find(".table_div ul.td__ul").remove();
	if (reply.pageInfo) {
		var info = reply.pageInfo;
		setPageInfo(info.pages, info.total, info.pageSize, info.currentPageInit, null);
		page.find(".page_init_div").html(pagerMarkup_(listKey, info.total));
	}
	if (reply.returnCode == 1 && $.isArray(reply.result) && reply.result.length > 0) {
		insertRerizRows_(listKey, page, reply.result);
	}
	if (reply.countInfo && document.getElementById("count1")) {
		["count1", "countProcess", "count9", "count13", "countAll"].forEach(function (field) {
			$("#" + field).text(reply.countInfo[field] == null ? "" : reply.countInfo[field]);
		});
	}
}

function insertRerizRows_(listKey, page, rows) {
	var template = $("#" + listKey + "_t_1").html();
	var header = page.find(".table_div .th__ul").get(0);
	if (template == null || !header) {
		return;
	}
	var offset = (pageInfo.currentPage - 1) * pageInfo.pageSize;
	var computed = rerizRowFields_[listKey];
	var markup = $.map(rows, function (row, i) {
		var record = $.extend({}, row);
		if (computed) {
			computed(record);
		}
		// The index goes in first and literally, so "orderNo___index__" reads as the index.
		return template.split("__index__").join(String(i + 1 + offset)).ReplaceNew(escapedRecord_(normaliseRerizRow_(record)));
	});
	header.insertAdjacentHTML("afterend", markup.join(""));
	if (rerizRowActions_[listKey]) {
		rerizRowActions_[listKey](page, listKey);
	}
}

/* Fields rewritten for display wherever a row has them, whatever the list. */
function normaliseRerizRow_(record) {
	if (!checkNull(record.balance)) {
		var cut = /^(-?\d*\.\d{2})\d+$/.exec(String(record.balance));
		if (cut) {
			record.balance = cut[1];
		}
	}
	if (record.content != null && charLength(record.content) > 25) {
		record.content = cutChars(record.content, 22) + "...";
	}
	if (record.hasOwnProperty("verification")) {
		record.verification = record.verification == 2 ? "已结算" : "未结算";
	}
	["createDate", "expectedPackingDate", "bonusDate"].forEach(function (field) {
		if (record[field] != null) {
			record[field] = cutChars(record[field], 16);
		}
	});
	return record;
}

/* Per-row fields a list computes before its template is filled. */
var rerizRowFields_ = {
	// The management column is for role 11 (or a session without role ids); a stopped account shows
	// its state instead of the stop link.
	myzjhworkmatelist: function (record) {
		var roles = zjhroleids_ == null ? "" : String(zjhroleids_);
		record.noneli = roles !== "" && roles.indexOf(",11,") < 0 ? "dis_none" : "";
		record.none0 = record.status == 1 ? "dis_none" : "";
		record.none1 = record.status == 1 ? "" : "dis_none";
	}
};

/* Row actions bound after rows are inserted. They reach the sub-page's own operations by name. */
function callByName_(name) {
	var args = Array.prototype.slice.call(arguments, 1);
	if (hasFunction_(name)) {
		window[name].apply(window, args);
	}
}

function bindOrderRows_(page, listKey) {
	page.find(".orderlist_view_a").off("click").on("click", function () {
		callByName_("preToOrderDetail", this, listKey);
	});
}

var rerizRowActions_ = {
	myzjhorderlist: bindOrderRows_,
	myzjhaccountlist: bindOrderRows_,
	myzjhuseaddresslist: function (page) {
		page.find(".setAddress_li").off("click").on("click", function () {
			callByName_("setAddress", this);
		});
	},
	myzjhworkmatelist: function (page) {
		page.find("input[id^='myzjhworkmatelist_role_name_']").off("click").on("click", function (event) {
			setRoleReriz(this, event);
		});
		page.find("a[id^='setUserRole_']").off("click").on("click", function () {
			callByName_("setUserRole", this);
		});
		page.find("a[id^='stopUser_']").off("click").on("click", function () {
			callByName_("stopUser", this);
		});
	}
};

/* ---- Pager ---- */

function pageStrip_(listKey) {
	var init = Number(pageInfo.currentPageInit) || 0;
	var pages = Number(pageInfo.pages) || 0;
	var numbers = [];
	for (var before = init - 5; before < init; before += 1) {
		if (before > 0) {
			numbers.push(before);
		}
	}
	for (var after = init; after <= init + 4 && after <= pages; after += 1) {
		numbers.push(after);
	}
	return numbers.map(function (number) {
		var current = number == pageInfo.currentPage ? " color-red" : "";
		return "<a class=\"page_init_a" + current + "\" onclick=\"to(this, '" + listKey + "', " + number + ")\">" +
			number + "&nbsp;</a>";
	}).join("");
}

function pagerMarkup_(listKey, total) {
	return $("#page_model").html()
		.replace("__total__", htmlText_(total == null ? "" : total))
		.replace("__pageinit__", pageStrip_(listKey))
		.split("__listid__").join(listKey);
}

function turnRerizPage_(listKey, pageNo) {
	pageInfo.currentPage = pageNo;
	getRerizList(listKey, null, pageInfo.currentPage);
}

function first(listKey) {
	turnRerizPage_(listKey, 1);
}

function pre(listKey) {
	turnRerizPage_(listKey, Math.max(pageInfo.currentPage - 1, 1));
}

function next(listKey) {
	turnRerizPage_(listKey, Math.min(pageInfo.currentPage + 1, pageInfo.pages));
}

function last(listKey) {
	turnRerizPage_(listKey, pageInfo.pages);
}

function to(link, listKey, pageNo) {
	turnRerizPage_(listKey, pageNo);
}

/* ---- Filter pickers ---- */

function searchFieldOf_(displayId) {
	return displayId.replace("__", "_search_");
}

function setStatusReriz(input, event) {
	customSelect(input, event, orderStatusList, "myzjhorderlist_search_orderStatus", "wd_270", "", "状态", "id", "name");
}

function setTerminalListReriz(input, event) {
	customSelect(input, event, terminalList, searchFieldOf_(input.id), "wd_270", "", "码头", "tid", "tname");
}

function setPayTypeListReriz(input, event) {
	customSelect(input, event, payTypeList, "myzjhaccountlist_search_payType", "wd_270", "", "结算方式", "id", "name");
}

function setVerificationListReriz(input, event) {
	customSelect(input, event, verificationList, "myzjhaccountlist_search_verification", "wd_270", "", "结算状态", "id", "name");
}

function setBargainTypeReriz(input, event) {
	customSelect(input, event, bargainTypeList, "myzjhwalletlist_search_bargainTypeId", "wd_270", "", "交易类别", "id", "name");
}

function setBonusBargainTypeReriz(input, event) {
	customSelect(input, event, bonusBargainTypeList, searchFieldOf_(input.id), "wd_270", "", "交易类别", "id", "name");
}

function setRoleReriz(input, event) {
	customSelect(input, event, roleList, input.id.replace("name", "id"), "wd_270", "", "角色", "id", "name");
}

function getTerminalListReriz() {
	ajax_("allterminal");
}

/* The order list's status links: the clicked one is highlighted. */
function setOrderIndex(link) {
	$("#myzjhorderlist a[id^='count']").removeClass("color-blue");
	$(link).addClass("color-blue");
}

/* ---- Date-range filters ---- */

var rerizDateRanges_ = ["#myzjhorderlist__expectedPackingDate", "#myzjhaccountlist__expectedPackingDate",
	"#myzjhwalletlist__createDate", "#myzjhmemberpointlist__bonusDate"];

function rangePresets_() {
	return [
		{ text: "今天", dateStart: function () { return moment(); }, dateEnd: function () { return moment(); } },
		{ text: "昨天", dateStart: function () { return moment().subtract(1, "days"); }, dateEnd: function () { return moment().subtract(1, "days"); } },
		{ text: "过去7天", dateStart: function () { return moment().subtract(6, "days"); }, dateEnd: function () { return moment(); } },
		{ text: "过去一周", dateStart: function () { return moment().subtract(7, "days").isoWeekday(1); }, dateEnd: function () { return moment().subtract(7, "days").isoWeekday(7); } },
		{ text: "当月", dateStart: function () { return moment().startOf("month"); }, dateEnd: function () { return moment(); } },
		{ text: "上月", dateStart: function () { return moment().subtract(1, "months").startOf("month"); }, dateEnd: function () { return moment().subtract(1, "months").endOf("month"); } },
		{ text: "今年", dateStart: function () { return moment().startOf("year"); }, dateEnd: function () { return moment(); } }
	];
}

function setDatepickerChinese_() {
	$.datepicker.setDefaults({
		closeText: "关闭",
		prevText: "<上月",
		nextText: "下月>",
		currentText: "今天",
		monthNames: ["一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"],
		monthNamesShort: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"],
		dayNames: ["星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"],
		dayNamesShort: ["周日", "周一", "周二", "周三", "周四", "周五", "周六"],
		dayNamesMin: ["日", "一", "二", "三", "四", "五", "六"],
		weekHeader: "周",
		dateFormat: "yy-mm-dd",
		firstDay: 1,
		isRTL: false,
		showMonthAfterYear: true,
		yearSuffix: "年"
	});
}

function setRangeFields_(display, range) {
	var start = range && range.start ? range.start : "";
	var end = range && range.end ? range.end : "";
	$("#" + searchFieldOf_(display.id)).val(start);
	$("#" + searchFieldOf_(display.id) + "End").val(end);
}

/* The range filters get their widgets the first time the account centre is entered. */
var dateRangesBound_ = false;
function bindDateRanges_() {
	if (dateRangesBound_ || !$.fn.daterangepicker) {
		return;
	}
	dateRangesBound_ = true;
	setDatepickerChinese_();
	rerizDateRanges_.forEach(function (selector) {
		var display = $(selector);
		if (display.length === 0) {
			return;
		}
		display.daterangepicker({
			initialText: "",
			verticalOffset: 0,
			dateFormat: "yy-mm-dd",
			applyOnMenuSelect: true,
			applyButtonText: "选择",
			clearButtonText: "清除",
			cancelButtonText: "取消",
			presetRanges: rangePresets_(),
			datepickerOptions: { numberOfMonths: 2, maxDate: 0 },
			change: function () {
				var text = display.val();
				setRangeFields_(display.get(0), text ? JSON.parse(text) : null);
			},
			clear: function () {
				setRangeFields_(display.get(0), null);
			}
		});
	});
}

/* Entering a list shows its range filter empty again. */
function resetDateRanges_(page) {
	page.find(rerizDateRanges_.join(",")).each(function () {
		var display = $(this);
		try {
			display.daterangepicker("clearRange");
		} catch (e) {
			// A widget that failed to set up has no range to clear.
		}
		setRangeFields_(this, null);
	});
}

/* The terminal filters' catalogue is asked at start, so that it is there when the account centre
   first opens. */
startupStep(70, getTerminalListReriz);

partStep("account", function () {
	$("#myzjhorderlist__orderStatus").on("click", function (event) {
		setStatusReriz(this, event);
	});
	$("#myzjhorderlist__terminalId, #myzjhaccountlist__terminalId").on("click", function (event) {
		setTerminalListReriz(this, event);
	});
	$("#myzjhaccountlist__payType").on("click", function (event) {
		setPayTypeListReriz(this, event);
	});
	$("#myzjhaccountlist__verification").on("click", function (event) {
		setVerificationListReriz(this, event);
	});
	$("#myzjhwalletlist__bargainTypeId").on("click", function (event) {
		setBargainTypeReriz(this, event);
	});
	$("#myzjhmemberpointlist__businessTypeId").on("click", function (event) {
		setBonusBargainTypeReriz(this, event);
	});
	$(".myzjhworkmatelist input[type='text'][id^='myzjhworkmatelist_vo_name']").on("click", function (event) {
		setRoleReriz(this, event);
	});
});
