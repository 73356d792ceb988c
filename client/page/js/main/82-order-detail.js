/* One order's detail: its fields, status track, addresses, charges and documents, the map tab,
   and copying the order into the order wizard. */

var currentDetailProcessTab = "status_model";

/* Controls whose id names a date or time show date, hour and minute. */
function isDetailTimeField_(id) {
	return /date|time|day/.test(id.toLowerCase().substring(1));
}

function fillDetailFields_(order) {
	$("#myzjhorderdetail [name^='detail.']").each(function () {
		var field = this.id.replace(/^detail_/, "");
		var value = order[field];
		if (value == null || value === "") {
			value = "";
		} else if (isDetailTimeField_(this.id)) {
			value = cutChars(value, 16);
		}
		$(this).val(String(value));
	});
}

function fillDetailTrack_(transfers) {
	var gray = $("#detail_status_gray_img").attr("src");
	var green = $("#detail_status_green_img").attr("src");
	for (var n = 1; n <= 9; n++) {
		$("#myzjhorderdetail .status_image_" + n).attr("src", gray);
		$("#myzjhorderdetail .status_time_" + n).text("");
	}
	$.each(transfers || [], function (i, transfer) {
		$("#myzjhorderdetail .status_image_" + transfer.status).attr("src", green);
		$("#myzjhorderdetail .status_time_" + transfer.status).text(cutChars(transfer.transferDate || "", 16));
	});
}

function fillDetailAddresses_(addresses) {
	var template = $("#myzjhorderdetail_t_1").html();
	var blocks = $.map(addresses || [], function (address, i) {
		return template.split("__index__").join(String(i + 1)).ReplaceNew(escapedRecord_(address));
	});
	$("#myzjhorderdetail .detail_addresses").html(blocks.join(""));
}

/* Charges above 0 (by their whole yuan) are shown and summed; the remark row follows the third
   shown charge when the order has more than three. */
function fillDetailCharges_(fees, remarkIncome) {
	var template = $("#myzjhorderdetail_t_2").html();
	var remarkRow = $("#myzjhorderdetail_t_3").html().ReplaceNew(escapedRecord_({ remarkIncome: remarkIncome }));
	var withRemark = !checkNull(remarkIncome) && (fees || []).length > 3;
	var blocks = [];
	var total = 0;
	var counted = 0;
	$.each(fees || [], function (i, fee) {
		var whole = parseInt(fee.feeValue, 10);
		if (!(whole > 0)) {
			return;
		}
		blocks.push(template.ReplaceNew(escapedRecord_(fee)));
		total += whole;
		counted += 1;
		if (counted === 3 && withRemark) {
			blocks.push(remarkRow);
		}
	});
	$("#feeCount1").text(counted > 0 ? String(total) : "");
	$("#detail_feelist").html(counted > 0 ? blocks.join("") : "");
}

function fillDetailDocuments_(attaches) {
	var template = $("#myzjhorderdetail_t_4").html().split("__vvv__").join("");
	var rows = $.map(attaches || [], function (attach) {
		return template.ReplaceNew(escapedRecord_(attach));
	});
	var body = $("#myzjhorderdetail .detail_attach_tbody").html(rows.join(""));
	body.find(".detail_download_a").on("click", function () {
		var link = $(this);
		downloadFile(window.host + "/rest/vendor/downloadbyserver?" + [
			queryParam_("formId", link.attr("data-formid")),
			queryParam_("path", link.attr("data-serverfile")),
			queryParam_("businessType", link.attr("data-businesstype")),
			queryParam_("fileName", link.attr("data-filename")),
			queryParam_("zsmb", zjhloginid_)
		].join("&"));
	});
}

function setOrderDetail(result, listKey) {
	curOrder = result;
	var detail = result || {};
	var order = detail.order || {};
	$("#span_detail_orderNo").text(order.orderNo == null ? "" : String(order.orderNo));
	fillDetailFields_(order);
	$("#detail_evaluate").toggle(listKey === "myzjhorderlist" && order.orderStatus == 9 && order.evaluate == 0);
	fillDetailTrack_(detail.orderStatusTransfer);
	fillDetailAddresses_(detail.addresses);
	fillDetailCharges_(detail.orderFee, order.remarkIncome);
	fillDetailDocuments_(detail.attaches);
	var pane = $("#myzjhorderdetail .detail_pane");
	if (detailOpensAtTop_ && pane.is(":visible")) {
		pane.scrollTop(0);
		detailOpensAtTop_ = false;
	}
}

/* A detail reply that fails (the order is gone or is not the company's): the detail keeps nothing
   of the order shown before; while the detail is still the shown sub-page, the list it came from
   returns with the reply's message. */
function setOrderDetailFailed_(reply, listKey) {
	setOrderDetail(null, listKey);
	if ($("#myzjhorderdetail").css("display") === "none") {
		return;
	}
	backToOrderList();
	disMsg(reply && reply.message ? htmlText_(reply.message) : "订单不存在", $("#" + listKey + " .reriz_filter_div"), 1500);
}

function selectDetailProcessTab(tab) {
	if (isonline_ != 1 || String(zjhregtype_) !== "1001") {
		return;
	}
	var orderNo = $("#detail_orderNo").val();
	if (tab === "map_model" && !checkNull(orderNo)) {
		$("#gaode_ifr").attr("src", window.host + "/zs1/zs_map.htm?" + [queryParam_("token", token_),
			queryParam_("mobile", zjhloginid_), queryParam_("orderNo", orderNo)].join("&"));
	}
	currentDetailProcessTab = tab;
	var tabs = $("#detail_process_div .detail_tabs li");
	tabs.removeClass("current");
	tabs.filter("." + tab).addClass("current");
	$("#detail_process_div .status_model_div, #detail_process_div .map_model_div").hide();
	$("#detail_process_div ." + tab + "_div").show();
}

function catalogueName_(list, id) {
	var name = "";
	$.each(list || [], function (i, entry) {
		if (String(entry.id) === String(id)) {
			name = entry.name;
			return false;
		}
	});
	return name;
}

function copyOrderIntoWizard_(order, addresses) {
	var link = document.getElementById("order_a0");
	if (!link) {
		return;
	}
	bookveicle(link);
	var skipped = ["so", "expectedPackingDate", "cyOpenDay", "siTime", "cyClosingTime"];
	$("#queryprice_neworder [name^='vo.']").each(function () {
		var value = order[this.id];
		if (this.id && skipped.indexOf(this.id) < 0 && !checkNull(value)) {
			$(this).val(String(value));
		}
	});
	$("#isWeightName").val(catalogueName_(isWeightList, order.isWeight));
	$("#cyReservationName").val(catalogueName_(cyReservationList, order.cyReservation));
	if (addresses.length > 1) {
		addAddr();
	}
	setTimeout(function () {
		try {
			initPCDL(addresses);
		} catch (ignored) {
			// a wizard that changed meanwhile keeps what it has
		}
	}, 500);
}

function copyOrder(button) {
	if (checkNull(zjhloginid_) || !curOrder) {
		return;
	}
	try {
		var order = curOrder.order || {};
		var addresses = curOrder.addresses || [];
		var first = addresses[0];
		if (!first) {
			return;
		}
		// Every field of the query row named after a field of the address, the hidden region ids
		// and names the query sends among them.
		$(".queryprice_content_ul .query_li input, .queryprice_content_ul .qp_query_li input").each(function () {
			var value = first[this.id.replace(/^queryprice_/, "")];
			if (this.id && !checkNull(value)) {
				$(this).val(String(value));
			}
		});
		$("#queryprice_search_cargoaddress").val([first.provinceName, first.cityName, first.districtName,
			first.locationName].join("-"));
		$("#queryprice_search_terminalCity_qp").val(order.fromTerminalCityName);
		$("#queryprice_search_terminalCity_qp_id").val(order.fromTerminalCityid);
		toIframe(document.getElementById("a_queryprice_htm"), "queryprice_content_ul");
		$(".queryprice_content_ul .query_a").first().trigger("click");
		setTimeout(function () {
			try {
				copyOrderIntoWizard_(order, addresses);
			} catch (ignored) {
				// the copy stops where it failed
			}
		}, 1200);
	} catch (ignored) {
		// the copy stops where it failed
	}
}
