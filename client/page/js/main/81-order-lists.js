/* The order list and the statement list: opening an order's detail and going back, the statement
   export and document downloads. */

function preToOrderDetail(link, listKey) {
	var orderNo = String($(link).attr("id") || "").replace(/^orderlist_view_a/, "");
	if (orderNo !== "") {
		toOrderDetail(orderNo, listKey);
	}
}

/* A detail opened shows its top once filled; the pane keeps the last order's scroll position, and
   while the account panel is still hidden (a notice's click) it cannot be scrolled yet. */
var detailOpensAtTop_ = false;

function toOrderDetail(orderNo, listKey) {
	$(".reriz_r_content_ul .reriz_r_content_li").hide();
	$("#myzjhorderdetail").show();
	selectDetailProcessTab("status_model");
	ajax_("orderdetail", { id: listKey, params: "?" + queryParam_("orderNo", orderNo) });
	var fromOrderList = listKey === "myzjhorderlist";
	$("#detail_copyOrder").toggle(fromOrderList);
	$("#detail_exportXls").toggle(!fromOrderList);
	$("#detail_process_div").toggle(fromOrderList);
	$(".shield_scroll").show();
	detailOpensAtTop_ = true;
}

/* The status track is hidden only for a detail opened from the statement list. */
function backToOrderList() {
	curOrder = null;
	var list = $("#detail_process_div").css("display") === "none" ? "#myzjhaccountlist" : "#myzjhorderlist";
	$(".reriz_r_content_ul .reriz_r_content_li").hide();
	$(".shield_scroll").hide();
	$(list).show();
}

function downloadFile(url) {
	$("#downloadfile_ifr").attr("src", url);
}

/* The query of a list request for the statement filters as they stand. */
function statementQuery_() {
	var query = [queryParam_("ListType", 100), queryParam_("search.orderStatus", 9)];
	$("#myzjhaccountlist input[type='text'][id^='myzjhaccountlist_search_']").each(function () {
		if (!checkNull(this.value)) {
			query.push(queryParam_(this.id.replace(/^myzjhaccountlist_/, "").replace("_", "."), this.value));
		}
	});
	return query.join("&");
}

function exportXls(button) {
	if (isonline_ != 1 || String(zjhregtype_) !== "1001") {
		return;
	}
	var query = button ? queryParam_("orderNos", $("#detail_orderNo").val()) : statementQuery_();
	window.open(window.host + "/amd/get.order.xls?" + query, "xls");
}
